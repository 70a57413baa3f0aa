// The settings kept between runs, in the user's configuration through QSettings (organisation
// "Zevrant", application "Pictrove"): read once at start, written once at close.
#pragma once

#include <QString>

#include "workflow/settings_values.h"

namespace pictrove {

// Reads every stored value; missing or unusable ones give the defaults, with the process's
// working folder as the default for every remembered folder. A value not stored as text counts
// as missing.
TSettingsValues LoadSettingsValues();

// Writes every value as text; false when the settings could not be written.
bool SaveSettingsValues(const TSettingsValues& values);

// The file the settings live in (for messages and tests).
QString SettingsFileName();

}  // namespace pictrove
