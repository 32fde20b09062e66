#pragma once
// A transport for tests that need exact control of reply timing: replies from a folder of
// "<group>_<request>.json" files, per-path delays and failures, album art per path; it records
// the commands sent, and may say it is read-only (the write gate in front of it then refuses).

#include "platform/Sleep.h"
#include "receiver/ReceiverTransport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <chrono>

namespace tw::test {

class ScriptedTransport : public ReceiverTransport {
public:
    explicit ScriptedTransport(const QString &folder)
    {
        const QDir dir(folder);
        for (const QString &file : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString name = file.chopped(5);
            replies.insert(name.section(QLatin1Char('_'), 0, 0) + QLatin1Char('/') + name.section(QLatin1Char('_'), 1),
                           f.readAll());
        }
    }

    bool isReadOnly() const override { return readOnly; }

    QCoro::Task<QByteArray> fetchData(YXCCommand command) override
    {
        const QString path = command.path();
        log << path;
        const auto delay = delays.value(path, std::chrono::milliseconds(0));
        const bool fail = failing.contains(path);
        const bool known = replies.contains(path);
        const QByteArray body = replies.value(path);
        if (delay.count() > 0)
            co_await sleepFor(delay);
        if (fail)
            throw YXCError::http(500);
        if (!known)
            throw YXCError::responseCode(3, path);
        co_return body;
    }

    QCoro::Task<void> send(YXCCommand command) override
    {
        log << command.path();
        sent << command;
        co_return;
    }

    QCoro::Task<void> subscribe(quint16 port) override
    {
        ports << port;
        co_return;
    }

    QCoro::Task<std::optional<QImage>> albumArt(QString path) override
    {
        artRequests << path;
        const auto delay = artDelays.value(path, std::chrono::milliseconds(0));
        const std::optional<QImage> image = art.contains(path) ? std::optional<QImage>(art.value(path)) : std::nullopt;
        if (delay.count() > 0)
            co_await sleepFor(delay);
        co_return image;
    }

    bool readOnly = false;
    QHash<QString, QByteArray> replies; // by command path ("main/getStatus")
    QHash<QString, std::chrono::milliseconds> delays;
    QSet<QString> failing;
    QHash<QString, QImage> art;
    QHash<QString, std::chrono::milliseconds> artDelays;
    QStringList log;
    QList<YXCCommand> sent;
    QStringList artRequests;
    QList<quint16> ports;
};

} // namespace tw::test
