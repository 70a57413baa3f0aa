/*
 * Names the UI font and its size, and registers Linux fonts that stand in for that family.
 */
#include "app/fonts.h"

#include <QFont>
#include <QStringList>

namespace pictrove {

QString UiFontFamily() { return QStringLiteral("ＭＳ Ｐゴシック"); }

QFont UiFont() { return QFont(UiFontFamily(), kUiFontPointSize); }

void InstallFontSubstitutions() {
  QFont::insertSubstitutions(UiFontFamily(), {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
}

}  // namespace pictrove
