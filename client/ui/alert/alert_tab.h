#pragma once

// Plugs the alert screens into the home shell's Alert tab: the page, the reset when the tab is
// left and the survey when it is entered.
namespace AlertTab {
void plug();
}
