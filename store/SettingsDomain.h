#pragma once
// The settings files ("defaults domains") of the application: INI files under
// $XDG_CONFIG_HOME/plomet/, readable by the user only.

#include "platform/SettingsFile.h"

#include <QString>

#include <memory>

namespace tw {

inline constexpr auto kStandardSettingsDomain = "Tonewick";
inline constexpr auto kMockSettingsDomain = "TonewickMock";

// The path of a domain's file: $XDG_CONFIG_HOME/plomet/<domain>.conf.
QString settingsDomainPath(const QString &domain);

// Reads the INI file of a domain. Nothing is written until a setting changes: the file (mode
// 0600) and each folder it needs (0700) are made then. Returns null, with the reason in `error`
// when given, when something other than a regular file is there or it cannot be read.
std::unique_ptr<SettingsFile> openSettingsDomain(const QString &domain, QString *error = nullptr);

// Opens an INI settings file at an explicit path with the same file rules (for tests).
std::unique_ptr<SettingsFile> openSettingsFile(const QString &path, QString *error = nullptr);

} // namespace tw
