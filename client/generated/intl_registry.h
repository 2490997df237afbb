#pragma once

#include <QString>

// The message catalogue registry: installs the message table of a locale, if there is one.
// Returns whether a table was found; without one every text is English.
bool initializeMessages(const QString& localeName);
