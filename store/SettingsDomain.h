#pragma once
// The settings files ("defaults domains") of the application: INI files under
// $XDG_CONFIG_HOME/plomet/, readable by the user only.

#include <QSettings>
#include <QString>

#include <memory>

namespace tw {

inline constexpr auto kStandardSettingsDomain = "Tonewick";
inline constexpr auto kMockSettingsDomain = "TonewickMock";

// The path of a domain's file: $XDG_CONFIG_HOME/plomet/<domain>.conf.
QString settingsDomainPath(const QString &domain);

// Opens (creating when needed, with mode 0600; each folder it makes is 0700) the INI file of a
// domain. Returns null when the folder or the file cannot be created.
std::unique_ptr<QSettings> openSettingsDomain(const QString &domain);

// Opens an INI settings file at an explicit path with the same file rules (for tests).
std::unique_ptr<QSettings> openSettingsFile(const QString &path);

} // namespace tw
