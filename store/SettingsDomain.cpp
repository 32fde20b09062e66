#include "store/SettingsDomain.h"

#include "platform/StandardPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tw {

QString settingsDomainPath(const QString &domain)
{
    return xdgConfigHome() + QStringLiteral("/plomet/") + domain + QStringLiteral(".conf");
}

std::unique_ptr<QSettings> openSettingsFile(const QString &path)
{
    const QFileInfo info(path);
    QDir dir = info.absoluteDir();
    if (!dir.exists()) {
        if (!dir.mkpath(QStringLiteral(".")))
            return nullptr;
        QFile::setPermissions(dir.absolutePath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // QSettings rewrites the file through a temporary copy that keeps the permissions of the
    // file it replaces, so creating it owner-only once keeps it owner-only.
    QFile file(path);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly))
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
