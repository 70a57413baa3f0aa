// The language of the window's texts. The Japanese texts in the code are the source texts;
// an English catalogue replaces them when the user's locale prefers any language other than
// Japanese. Japanese locales and the C/POSIX locale keep the source texts, with Qt's own
// texts (the buttons of message boxes and file dialogs) in Japanese to match them.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace pictrove {

// True when `uiLanguages` (most preferred first) keeps the Japanese source texts: the first
// language is Japanese, or the C/POSIX locale, or there is none.
bool PrefersSourceTexts(const QStringList& uiLanguages);

// Installs the catalogues that `uiLanguages` asks for, replacing any this function installed
// before: the English catalogue, or Qt's Japanese one (when it is installed). Returns whether
// the English texts are in use; false also when the catalogue cannot be found.
bool InstallTranslations(QCoreApplication& app, const QStringList& uiLanguages = QLocale::system().uiLanguages());

// Whether the English catalogue is installed.
bool EnglishTexts();

// Where the English catalogue is looked for: installed beside the program, else in the build
// tree of a program that was not installed.
QString CatalogueFolder();

}  // namespace pictrove
