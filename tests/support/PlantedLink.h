#pragma once
// A link that another program plants at a path of ours, pointing at a file of the user's that
// must come through untouched: writes that file with the given bytes and links the path to it.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tw::test {

[[nodiscard]] inline bool plantLink(const QString &path, const QString &target, const QByteArray &targetBytes)
{
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(targetBytes) != targetBytes.size())
        return false;
    file.close();
    return QFile::link(target, path);
}

} // namespace tw::test
