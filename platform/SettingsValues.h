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
// only for this run: gives what the user is told, which also goes to the log.
std::optional<QString> storeSetting(SettingsFile &settings, const char *key, const std::optional<QVariant> &value);

// The boolean stored under key, or fallback when the key is absent or holds no boolean.
bool readBoolSetting(const SettingsFile &settings, const char *key, bool fallback);

} // namespace tw
