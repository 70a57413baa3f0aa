// The product's name and version as the desktop program shows them.
#pragma once

#include <QString>

namespace pictrove {

QString ProductName();     // "Pictrove Pro"
QString VersionLine();     // "Version x.y.z"

}  // namespace pictrove
