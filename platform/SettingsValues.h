#pragma once
// Reading values of the settings file (keys in platform/SettingsKeys.h) as the user defaults
// read them, whoever wrote the file: a person may type "apiEnabled=no".

#include <QVariant>

#include <optional>

namespace tw {

class SettingsFile;

// A boolean setting: true, yes, on and non-zero integers are true; false, no, off and 0 are
// false, in any letter case and with surrounding blanks; nothing else is a boolean.
std::optional<bool> settingBool(const QVariant &value);

// Writes a changed setting (absent: removes it). When the file cannot take it, the value holds
// only for this run (the file's unsaved() names it, and the log says so). True when the settings
// that hold only for this run changed: this one failed, or it was one of them and is saved now.
[[nodiscard]] bool storeSetting(SettingsFile &settings, const char *key, const std::optional<QVariant> &value);
// An assignment of the value held already: written only when the key's last change could not
// be, so that the value reaches the file once it takes writes again. As storeSetting.
[[nodiscard]] bool storeSettingAgain(SettingsFile &settings, const char *key, const std::optional<QVariant> &value);

// What the user is told of a setting that holds only until Tonewick quits, and why.
QString unsavedSettingText(const QString &key, const QString &reason);

// The boolean stored under key, or fallback when the key is absent or holds no boolean.
bool readBoolSetting(const SettingsFile &settings, const char *key, bool fallback);

} // namespace tw
