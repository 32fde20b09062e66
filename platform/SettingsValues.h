#pragma once
// Reading values of the settings file (keys in platform/SettingsKeys.h) as the user defaults
// read them, whoever wrote the file: a person may type "apiEnabled=no".

#include <QSettings>
#include <QVariant>

#include <optional>

namespace tw {

// A boolean setting: true, yes, on and non-zero integers are true; false, no, off and 0 are
// false, in any letter case and with surrounding blanks; nothing else is a boolean.
std::optional<bool> settingBool(const QVariant &value);

// The boolean stored under key, or fallback when the key is absent or holds no boolean.
bool readBoolSetting(const QSettings &settings, const char *key, bool fallback);

} // namespace tw
