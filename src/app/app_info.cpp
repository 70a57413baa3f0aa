#include "app/app_info.h"

namespace pictrove {

QString ProductName() { return QStringLiteral("Pictrove Pro"); }

QString VersionLine() { return QStringLiteral("Version " PICTROVE_VERSION); }

}  // namespace pictrove
