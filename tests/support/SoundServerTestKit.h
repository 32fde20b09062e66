#pragma once
// What the sound-server tests share: a capture whose writes and reports are collected, and a
// look at (and a hand in) the test server's stream memory.

#include "platform/PulseConnection.h"
#include "platform/SoundServerCapture.h"

#include <QHash>
#include <QString>
#include <QThread>

#include <atomic>
#include <mutex>
#include <vector>

namespace tw::test {

// What a capture wrote, collected on the capture's thread.
struct Collected {
    std::mutex lock;
    std::vector<qint16> samples;
    std::atomic<int> defaultChanges{0};

    SoundServerCapture makeCapture()
    {
        return SoundServerCapture(
            [this](const qint16 *data, std::size_t frames) {
                std::lock_guard guard(lock);
                samples.insert(samples.end(), data, data + 2 * frames);
            },
            [this] { ++defaultChanges; });
    }
    std::vector<qint16> takeAfter(double seconds)
    {
        {
            std::lock_guard guard(lock);
            samples.clear();
        }
        QThread::msleep(static_cast<unsigned long>(seconds * 1000));
        std::lock_guard guard(lock);
        return std::move(samples);
    }
};

inline constexpr char kApplicationEntryPrefix[] = "sink-input-by-application-name:";

// The server's stream memory: entry name to the sink it names, for the applications' entries.
inline QHash<QString, QString> streamMemory()
{
    PulseConnection connection("tw.test.memory");
    std::vector<PulseConnection::MemoryEntry> entries;
    if (connection.connect(QStringLiteral("test")) != 0 || connection.streamMemory(&entries) != 0)
        return {{QStringLiteral("error"), QStringLiteral("unreadable")}};
    QHash<QString, QString> devices;
    for (const PulseConnection::MemoryEntry &entry : entries)
        if (entry.name.startsWith(QLatin1String(kApplicationEntryPrefix)))
            devices.insert(entry.name, entry.device);
    return devices;
}

// The stream memory's entry of an application by its name.
inline QString applicationEntry(const QString &application)
{
    return QLatin1String(kApplicationEntryPrefix) + application;
}

// Makes the stream memory send the application's new streams to sink (empty: the default), as
// the user does by moving one of its streams in the desktop's sound settings.
inline bool pinApplication(const QString &application, const QString &sink)
{
    PulseConnection connection("tw.test.memory");
    const PulseConnection::MemoryEntry entry{applicationEntry(application), sink, false, {}, {}};
    return connection.connect(QStringLiteral("test")) == 0 && connection.writeStreamMemory({entry}) == 0;
}

// The identity of the server that PULSE_SERVER names.
inline QString serverIdentity()
{
    PulseConnection connection("tw.test.ident");
    return connection.connect(QStringLiteral("test")) == 0 ? connection.serverIdentity() : QString();
}

} // namespace tw::test
