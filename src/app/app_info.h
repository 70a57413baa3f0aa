// The product's name and version as the desktop program shows them.
#pragma once

#include <QString>

namespace pictrove {

QString ProductName();     // "Pictrove Pro"
QString VersionLine();     // "Version x.y.z"

// The application's name and organisation, which name its stored settings. No display name is
// set: the window system would add it to every window's title.
void SetApplicationNames();

}  // namespace pictrove
