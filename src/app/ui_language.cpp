/*
 * Chooses between the Japanese source texts and the English catalogue from the user's preferred
 * languages, and installs the matching QTranslator as a child of the application. Each translator
 * gets an object name, so a later InstallTranslations can find, remove and delete the one
 * installed before it, and EnglishTexts can ask whether the English one is present. The
 * application object must exist before any of these calls, since each translator is its child and
 * is looked up among its children.
 */
#include "app/ui_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace pictrove {

namespace {

// Our translators are children of the application, found again by these names.
const QString kCatalogueName = QStringLiteral("pictrove_en");
const QString kQtCatalogueName = QStringLiteral("qtbase_ja");

void RemoveTranslator(QCoreApplication& app, const QString& name) {
  // Only direct children are searched, so a translator with the same name further down the object
  // tree is left alone.
  if (auto* translator = app.findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
}

bool Install(QCoreApplication& app, const QString& name, const QString& folder) {
  auto* translator = new QTranslator(&app);
  translator->setObjectName(name);
  // A translator that fails to load must be deleted, because a leftover child named kCatalogueName
  // would make EnglishTexts report English texts that were never installed.
  if (!translator->load(name, folder)) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace

bool PrefersSourceTexts(const QStringList& uiLanguages) {
  if (uiLanguages.isEmpty()) return true;
  const QString& first = uiLanguages.first();
  if (first == QLatin1String("C") || first == QLatin1String("POSIX")) return true;
  return QLocale(first).language() == QLocale::Japanese;
}

QString CatalogueFolder() {
  const QString installed =
      QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/pictrove/translations"));
  if (QFileInfo::exists(installed + QLatin1Char('/') + kCatalogueName + QStringLiteral(".qm"))) return installed;
  return QStringLiteral(PICTROVE_TRANSLATIONS_BUILD);
}

bool InstallTranslations(QCoreApplication& app, const QStringList& uiLanguages) {
  RemoveTranslator(app, kCatalogueName);
  RemoveTranslator(app, kQtCatalogueName);
  if (PrefersSourceTexts(uiLanguages)) {
    // Qt's Japanese catalogue may be missing, so its load result is ignored; the source texts stay
    // either way and false is returned.
    Install(app, kQtCatalogueName, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return false;
  }
  return Install(app, kCatalogueName, CatalogueFolder());
}

bool EnglishTexts() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && app->findChild<QTranslator*>(kCatalogueName, Qt::FindDirectChildrenOnly) != nullptr;
}

}  // namespace pictrove
