// The font the list and the dialogs use, by the family name the program has always asked for.
// No Linux font answers to that name, so it is mapped to an installed Japanese gothic.
#pragma once

#include <QFont>
#include <QString>

namespace pictrove {

inline const QString kGothicFamily = QStringLiteral("ＭＳ Ｐゴシック");

// Maps the family to IPAPGothic, then Noto Sans CJK JP. Call once, before any window exists.
void InstallFontSubstitutes();

// The family at 9 points.
QFont GothicFont();

}  // namespace pictrove
