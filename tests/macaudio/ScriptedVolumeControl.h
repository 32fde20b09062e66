#pragma once
// ScriptedVolumeControl: a receiver's volume for the volume-safety tests. It holds a level that
// its commands change, can be scripted to jump to given levels at given status reads (a
// receiver that raises itself when AirPlay starts), to ignore volume commands (one that will
// not come down) or to fail an operation, and records every request with the time of a shared
// manual clock, which each request moves on by its own duration.

#include "macaudio/ReceiverVolumeControl.h"
#include "tests/support/ManualClock.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tw::test {

class ScriptedVolumeControl : public ReceiverVolumeControl {
public:
    ScriptedVolumeControl(ManualClock &clock, ReceiverLevel start) : level(start), clock_(clock) {}

    ReceiverLevel level;
    // Status read number (1-based) to the level the receiver jumps to just before that read.
    std::map<int, ReceiverLevel> jumps;
    // From this status read on, every read shows this volume again (a receiver that will not
    // come down); absent: volume commands hold.
    std::optional<qint64> stuckAt;
    // Operation ("read", "setVolume", "setMute") to the error it throws.
    std::map<QString, std::function<void()>> failures;
    std::chrono::milliseconds requestTime{50};

    // Every request in order: "read 30", "setVolume 35", "setMute true".
    QStringList requests;
    // The clock's seconds at the end of each request, in the same order.
    QList<double> times;
    int reads = 0;

    QCoro::Task<ReceiverLevel> readLevel() override { co_return read(); }
    QCoro::Task<void> lowerVolume(qint64 target) override
    {
        if (read().volume > target)
            request(QStringLiteral("setVolume %1").arg(target), [&] {
                if (!stuckAt)
                    level.volume = target;
            });
        co_return;
    }
    QCoro::Task<void> setMute(bool muted) override
    {
        request(muted ? QStringLiteral("setMute true") : QStringLiteral("setMute false"),
                [&] { level.mute = muted; });
        co_return;
    }

private:
    ReceiverLevel read()
    {
        ++reads;
        if (const auto jump = jumps.find(reads); jump != jumps.end())
            level = jump->second;
        if (stuckAt)
            level.volume = *stuckAt;
        request(QStringLiteral("read %1%2").arg(level.volume).arg(level.mute ? " muted" : ""), [] {});
        return level;
    }

    void request(const QString &line, const std::function<void()> &apply)
    {
        clock_.now += requestTime;
        requests << line;
        times << clock_.seconds();
        if (const auto failure = failures.find(line.section(' ', 0, 0)); failure != failures.end())
            failure->second();
        apply();
    }

    ManualClock &clock_;
};

} // namespace tw::test
