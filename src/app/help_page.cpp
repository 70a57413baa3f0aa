/*
 * Picks the help page for the window's language. The installed copy is preferred, with the
 * source-tree copy as fallback.
 */
#include "app/help_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/ui_language.h"

namespace pictrove {

QString HelpPagePath() {
  const QString page = EnglishTexts() ? QStringLiteral("index.en.html") : QStringLiteral("index.html");
  const QString installed =
      QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/pictrove/help/") + page);
  if (QFileInfo::exists(installed)) return installed;
  // The page name is appended directly, so PICTROVE_HELP_SOURCE must end with a separator.
  return QStringLiteral(PICTROVE_HELP_SOURCE) + page;
}

}  // namespace pictrove
