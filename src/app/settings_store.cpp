/*
 * Connects the Qt-free settings reader and writer to QSettings under fixed organisation and
 * application names, storing each value as a string under a "section/name" key built by Key.
 */
#include "app/settings_store.h"

#include <QDir>
#include <QSettings>

namespace pictrove {

namespace {

QString Key(const char* section, const char* name) {
  return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(name);
}

}  // namespace

TSettingsValues LoadSettingsValues() {
  const QSettings settings(QStringLiteral("Zevrant"), QStringLiteral("Pictrove"));
  const auto lookup = [&settings](const char* section, const char* name) -> std::optional<std::string> {
    const QVariant value = settings.value(Key(section, name));
    // A value of any other type, or none, reads as absent, so ReadSettingsValues falls back to its
    // default for it.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString().toStdString();
  };
  return ReadSettingsValues(lookup, QDir::currentPath().toStdString());
}

bool SaveSettingsValues(const TSettingsValues& values) {
  QSettings settings(QStringLiteral("Zevrant"), QStringLiteral("Pictrove"));
  WriteSettingsValues(values, [&settings](const char* section, const char* name, const std::string& text) {
    settings.setValue(Key(section, name), QString::fromStdString(text));
  });
  // Flushing here makes status() report this write, so the caller learns at once whether it
  // reached the file.
  settings.sync();
  // A format error comes from reading a hand-edited file; the write that follows still succeeds.
  return settings.status() != QSettings::AccessError;
}

QString SettingsFileName() {
  return QSettings(QStringLiteral("Zevrant"), QStringLiteral("Pictrove")).fileName();
}

}  // namespace pictrove
