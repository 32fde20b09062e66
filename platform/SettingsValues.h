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

// What the user is told when a changed setting could not be written to the file.
QString unsavedSettingMessage(const QString &key, const QString &failure);

// The boolean stored under key, or fallback when the key is absent or holds no boolean.
bool readBoolSetting(const SettingsFile &settings, const char *key, bool fallback);

} // namespace tw
