#include "app/help_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace pictrove {

QString HelpPagePath() {
  const QString installed =
      QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/pictrove/help/index.html"));
  if (QFileInfo::exists(installed)) return installed;
  return QStringLiteral(PICTROVE_HELP_SOURCE);
}

}  // namespace pictrove
