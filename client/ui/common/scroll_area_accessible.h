#pragma once

// Scroll areas as assistive technology sees them. The stock interface counts a scroll bar among the
// children only while it is visible and answers a child by its index without checking it; a screen
// reader asks for the count and then for each child in separate calls, and a scroll bar that hides
// in between (a screen settling its layout right after it shows) sent it past the end of the list.
// Installed once, before any interface is asked for.
void installScrollAreaAccessible();
