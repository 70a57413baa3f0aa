// The desktop program's dialogs name the Japanese UI font "ＭＳ Ｐゴシック"; on Linux it is
// drawn with the nearest fonts found here.
#pragma once

#include <QFont>
#include <QString>

namespace pictrove {

// The font family the windows and dialogs use, 9 points.
QString UiFontFamily();
constexpr int kUiFontPointSize = 9;
// That family at that size.
QFont UiFont();

// Maps the UI font to IPAPGothic, then "Noto Sans CJK JP". Call once after the application
// object exists.
void InstallFontSubstitutions();

}  // namespace pictrove
