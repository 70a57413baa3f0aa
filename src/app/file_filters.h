// File-dialog filters given as "caption|pattern|caption|pattern". Qt reads a filter's patterns
// from its last parentheses and keeps them case-sensitive, so each caption stays as written
// and its patterns follow in a second pair of parentheses, spelt to match either case
// ("*.ICO" -> "*.[Ii][Cc][Oo]"); "*.*" matches every name, with or without an extension.
// The dialog hides the pattern part (QFileDialog::HideNameFilterDetails).
#pragma once

#include <QString>
#include <QStringList>

namespace pictrove {

QStringList DialogFilters(const QString& filter);

}  // namespace pictrove
