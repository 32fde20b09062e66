/*
 * Answers receiver calls from memory, so a server can be tested without a device. A status call is
 * counted, held back for the set delay and then answered from the public status value, while
 * commands finish at once and leave that value alone, so a later status does not reflect them. The
 * counters and the delay are atomic, but the status value is not, so it must not be changed while
 * another thread may be reading it.
 */
#pragma once
// A scripted ReceiverControl for the server tests: a fixed status, two inputs, a delay that
// can hold the status reply back, and a count of calls. Runs on whatever thread calls it.

#include "ReceiverAPI/ReceiverControl.h"
#include "platform/Sleep.h"

#include <atomic>
#include <chrono>

namespace tw::test {

class ServerTestControl : public ReceiverControl {
public:
    ReceiverStatus statusValue{ReceiverAPI::Zone::main, ReceiverAPI::PowerState::on, -40.5, false,
                               QStringLiteral("HDMI 1"), QStringLiteral("Straight"), 0, 1.5, std::nullopt,
                               std::nullopt};
    std::atomic<int> statusDelayMs{0};
    std::atomic<int> statusCalls{0};
    std::atomic<int> powerCalls{0};

    QCoro::Task<ReceiverStatus> status(ReceiverAPI::Zone zone) override
    {
        // Counted before the delay, so a test can see that a call has arrived while its reply is
        // still held back.
        ++statusCalls;
        // The delay is read once per call: a later change does not shorten a wait already begun,
        // and zero skips the suspension.
        if (const int delay = statusDelayMs.load(); delay > 0)
            co_await sleepFor(std::chrono::milliseconds(delay));
        // Copied after the wait, so the reply carries the value as it is then; the object must
        // outlive a waiting call.
        ReceiverStatus s = statusValue;
        s.zone = zone;
        co_return s;
    }
    QCoro::Task<void> setPower(ReceiverAPI::PowerState, ReceiverAPI::Zone) override
    {
        ++powerCalls;
        co_return;
    }
    QCoro::Task<void> setVolume(double, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> stepVolume(VolumeStepDirection, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> setMute(bool, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> setInput(QString, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> setSoundMode(QString, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> setTone(std::optional<double>, std::optional<double>, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> setSubwoofer(double, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<void> playback(ReceiverAPI::PlaybackAction, ReceiverAPI::Zone) override { co_return; }
    QCoro::Task<QStringList> inputs(ReceiverAPI::Zone) override
    {
        co_return QStringList{QStringLiteral("HDMI 1"), QStringLiteral("TV")};
    }
    QCoro::Task<QStringList> soundModes(ReceiverAPI::Zone) override
    {
        co_return QStringList{QStringLiteral("Straight"), QStringLiteral("Movie")};
    }
    QCoro::Task<double> volumeCapDb(ReceiverAPI::Zone) override { co_return -10.0; }
};

} // namespace tw::test
