#include "store/SettingsDomain.h"

#include "platform/StandardPaths.h"

#include <QFile>
#include <QFileInfo>

namespace tw {

QString settingsDomainPath(const QString &domain)
{
    return xdgConfigHome() + QStringLiteral("/plomet/") + domain + QStringLiteral(".conf");
}

std::unique_ptr<QSettings> openSettingsFile(const QString &path)
{
    // The folders are made here, before QSettings would make any with the process's umask.
    if (makeUserFolders(QFileInfo(path).absolutePath()))
        return nullptr;
    // QSettings rewrites the file through a temporary copy that keeps the permissions of the
    // file it replaces, so creating it owner-only once keeps it owner-only.
    QFile file(path);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return nullptr;
        file.close();
    }
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return nullptr;
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

std::unique_ptr<QSettings> openSettingsDomain(const QString &domain)
{
    return openSettingsFile(settingsDomainPath(domain));
}

} // namespace tw
