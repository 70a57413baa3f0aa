/*
 * Supplies the product name and version line shown to users, and registers the application and
 * organisation names with Qt.
 */
#include "app/app_info.h"

#include <QCoreApplication>

namespace pictrove {

QString ProductName() { return QStringLiteral("Pictrove Pro"); }

QString VersionLine() { return QStringLiteral("Version " PICTROVE_VERSION); }

void SetApplicationNames() {
  QCoreApplication::setApplicationName(ProductName());
  QCoreApplication::setOrganizationName(QStringLiteral("Zevrant"));
}

}  // namespace pictrove
