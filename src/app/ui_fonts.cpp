/*
 * Registers fallback families for the program's gothic family name and builds that font at 9
 * points.
 */
#include "app/ui_fonts.h"

#include <QStringList>

namespace pictrove {

void InstallFontSubstitutes() {
  QFont::insertSubstitutions(kGothicFamily,
                             {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
}

QFont GothicFont() { return QFont(kGothicFamily, 9); }

}  // namespace pictrove
