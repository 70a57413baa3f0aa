/*
 * Turns "caption|pattern" pairs into Qt filter strings whose patterns match either case. For
 * example, "Icons|*.ico;*.cur" gives "Icons (*.[Ii][Cc][Oo] *.[Cc][Uu][Rr])".
 */
#include "app/file_filters.h"

namespace pictrove {

namespace {

QString AnyCase(const QString& pattern) {
  // "*" also matches names without a dot.
  if (pattern == QLatin1String("*.*")) return QStringLiteral("*");
  QString out;
  for (const QChar c : pattern) {
    // Letters without case, such as kana, are copied unchanged.
    if (c.isLetter() && c.toLower() != c.toUpper()) {
      out += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

QStringList DialogFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  // A final caption with no pattern after it is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      patterns.append(AnyCase(pattern.trimmed()));
    }
    filters.append(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
  }
  return filters;
}

}  // namespace pictrove
