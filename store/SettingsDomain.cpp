/*
 * Builds a settings file's path from its domain name and opens it; both ways of opening end in
 * SettingsFile::open, which reports failures through `error`.
 */
#include "store/SettingsDomain.h"

#include "platform/StandardPaths.h"

namespace tw {

QString settingsDomainPath(const QString &domain)
{
    return xdgConfigHome() + QStringLiteral("/plomet/") + domain + QStringLiteral(".conf");
}

std::unique_ptr<SettingsFile> openSettingsFile(const QString &path, QString *error)
{
    return SettingsFile::open(path, error);
}

std::unique_ptr<SettingsFile> openSettingsDomain(const QString &domain, QString *error)
{
    return openSettingsFile(settingsDomainPath(domain), error);
}

} // namespace tw
