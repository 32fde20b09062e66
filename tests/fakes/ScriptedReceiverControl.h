#pragma once
// ScriptedReceiverControl: a ReceiverControl that answers from fields a test sets, records
// every call as one line of text ("setVolume -30 main"), throws the failure a test scripts
// for an operation (or for an operation in one zone), and can hold the status reply back.
// Safe to call from any thread. Header-only, so test binaries (and the API bench) that do not
// use it need nothing more.

#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/ReceiverControl.h"
#include "platform/Sleep.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace tw::test {

class ScriptedReceiverControl : public ReceiverControl {
public:
    // What the reads answer, per zone where the operation takes one.
    QMap<ReceiverAPI::Zone, ReceiverStatus> statuses{
        {ReceiverAPI::Zone::main,
         ReceiverStatus{ReceiverAPI::Zone::main, ReceiverAPI::PowerState::on, -40, false, "HDMI 1", "Straight",
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {ReceiverAPI::Zone::zone2,
         ReceiverStatus{ReceiverAPI::Zone::zone2, ReceiverAPI::PowerState::standby, -50, true, "Tuner", std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    QMap<ReceiverAPI::Zone, QStringList> inputNames{
        {ReceiverAPI::Zone::main, {"HDMI 1", "HDMI 2", "AV 1", "Hi-Fi", "HiFi"}},
        {ReceiverAPI::Zone::zone2, {"Tuner", "HDMI 1"}},
    };
    QMap<ReceiverAPI::Zone, QStringList> soundModeNames{
        {ReceiverAPI::Zone::main, {"Straight", "7ch Stereo", "Jazz Club"}},
        {ReceiverAPI::Zone::zone2, {}},
    };
    double capDb = -20;
    double stepDb = 0.5;
    // What setVolume answers as the volume that left, instead of the value asked: a zone whose
    // grid is coarser, or a cap lowered meanwhile.
    std::optional<double> volumeLeaving;
    // Operation name ("setInput", "status", ...), or name and zone ("inputs zone2"), to the
    // failure it throws; the zone's entry wins.
    QMap<QString, std::function<void()>> failures;
    // Holds every status reply back this long (may change while a server thread calls).
    std::atomic<int> statusDelayMs{0};
    // Off for long runs (the API bench), so that the call list does not grow.
    bool recording = true;

    // The same status in every zone (each with its own zone).
    void setStatusInEveryZone(ReceiverStatus status)
    {
        for (const ReceiverAPI::Zone zone : {ReceiverAPI::Zone::main, ReceiverAPI::Zone::zone2}) {
            status.zone = zone;
            statuses[zone] = status;
        }
    }

    QStringList calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    void clearCalls()
    {
        QMutexLocker lock(&mutex_);
        calls_.clear();
    }
    // How many calls of one operation ("status", "setPower") were made.
    qsizetype callCount(const QString &operation) const
    {
        qsizetype count = 0;
        for (const QString &call : calls())
            count += call.section(' ', 0, 0) == operation ? 1 : 0;
        return count;
    }
    // The calls that change the receiver, leaving out the reads.
    QStringList changes() const
    {
        QStringList result;
        for (const QString &call : calls()) {
            if (call.startsWith("set") || call.startsWith("step") || call.startsWith("playback"))
                result.append(call);
        }
        return result;
    }

    QCoro::Task<ReceiverStatus> status(ReceiverAPI::Zone zone) override
    {
        // The delay is read before the call is counted: a test that sees the call counted and
        // then changes the delay changes the next call's, never this one's.
        const int delay = statusDelayMs.load();
        note("status", zone);
        if (delay > 0)
            co_await sleepFor(std::chrono::milliseconds(delay));
        co_return statuses.value(zone);
    }
    QCoro::Task<void> setPower(ReceiverAPI::PowerState power, ReceiverAPI::Zone zone) override
    {
        note("setPower " + ReceiverAPI::rawValue(power), zone);
        co_return;
    }
    QCoro::Task<double> setVolume(double db, ReceiverAPI::Zone zone) override
    {
        note("setVolume " + recorded(db), zone);
        co_return volumeLeaving.value_or(db);
    }
    QCoro::Task<void> stepVolume(VolumeStepDirection direction, ReceiverAPI::Zone zone) override
    {
        note("stepVolume " + rawValue(direction), zone);
        co_return;
    }
    QCoro::Task<void> setMute(bool muted, ReceiverAPI::Zone zone) override
    {
        note(muted ? "setMute true" : "setMute false", zone);
        co_return;
    }
    QCoro::Task<void> setInput(QString name, ReceiverAPI::Zone zone) override
    {
        note("setInput " + name, zone);
        co_return;
    }
    QCoro::Task<void> setSoundMode(QString name, ReceiverAPI::Zone zone) override
    {
        note("setSoundMode " + name, zone);
        co_return;
    }
    QCoro::Task<void> setTone(std::optional<double> bass, std::optional<double> treble, ReceiverAPI::Zone zone) override
    {
        note("setTone " + (bass ? recorded(*bass) : QString("-")) + " " + (treble ? recorded(*treble) : QString("-")),
             zone);
        co_return;
    }
    QCoro::Task<void> setSubwoofer(double db, ReceiverAPI::Zone zone) override
    {
        note("setSubwoofer " + recorded(db), zone);
        co_return;
    }
    QCoro::Task<void> playback(ReceiverAPI::PlaybackAction action, ReceiverAPI::Zone zone) override
    {
        note("playback " + ReceiverAPI::rawValue(action), zone);
        co_return;
    }
    QCoro::Task<QStringList> inputs(ReceiverAPI::Zone zone) override
    {
        note("inputs", zone);
        co_return inputNames.value(zone);
    }
    QCoro::Task<QStringList> soundModes(ReceiverAPI::Zone zone) override
    {
        note("soundModes", zone);
        co_return soundModeNames.value(zone);
    }
    QCoro::Task<double> volumeCapDb(ReceiverAPI::Zone zone) override
    {
        note("volumeCapDb", zone);
        co_return capDb;
    }
    double volumeStepDb() const override { return stepDb; }

private:
    // A dB value as the API's messages write it, except that a negative zero shows its sign:
    // callers check that a value rounding to zero from below reaches the receiver as -0.
    static QString recorded(double db) { return db == 0 && std::signbit(db) ? QStringLiteral("-0") : APIError::formatDb(db); }
    // Records the call, then throws the failure scripted for its operation.
    void note(const QString &call, ReceiverAPI::Zone zone)
    {
        if (recording) {
            QMutexLocker lock(&mutex_);
            calls_.append(call + " " + ReceiverAPI::rawValue(zone));
        }
        const QString operation = call.section(' ', 0, 0);
        auto failure = failures.value(operation + " " + ReceiverAPI::rawValue(zone));
        if (!failure)
            failure = failures.value(operation);
        if (failure)
            failure();
    }

    mutable QMutex mutex_;
    QStringList calls_;
};

} // namespace tw::test
