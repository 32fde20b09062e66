#pragma once
// ForwarderHarness: a forwarder on the fixture back end, a scripted receiver volume and a manual
// clock, with gates that hold a step of an attempt until the test lets it go, and a record of
// every state the forwarder passed through.

#include "macaudio/MacAudioForwarder.h"
#include "macaudio/MockForwardingBackend.h"
#include "tests/support/ManualClock.h"
#include "tests/macaudio/ScriptedVolumeControl.h"
#include "tests/support/Await.h"

#include <QCoroSignal>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tw::test {

// Holds whoever waits on it until opened.
class Gate : public QObject {
    Q_OBJECT
public:
    bool waiting = false;
    static QCoro::Task<void> pass(Gate *gate)
    {
        gate->waiting = true;
        co_await qCoro(gate, &Gate::opened);
        gate->waiting = false;
    }
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// The fixture back end, with a resolve that can be held at a gate.
class GatedBackend : public MockForwardingBackend {
public:
    using MockForwardingBackend::MockForwardingBackend;
    Gate *resolveGate = nullptr;
    QCoro::Task<RAOPEndpoint> resolve(QString host, std::optional<QString> name) override
    {
        return resolveAfterGate(this, std::move(host), std::move(name));
    }

private:
    static QCoro::Task<RAOPEndpoint> resolveAfterGate(GatedBackend *self, QString host, std::optional<QString> name)
    {
        if (self->resolveGate)
            co_await Gate::pass(self->resolveGate);
        co_return co_await self->MockForwardingBackend::resolve(host, name);
    }
};

// A volume control whose reads can be held at a gate.
class GatedVolumeControl : public ScriptedVolumeControl {
public:
    using ScriptedVolumeControl::ScriptedVolumeControl;
    Gate *readGate = nullptr;
    QCoro::Task<ReceiverLevel> readLevel() override { return readAfterGate(this); }

private:
    static QCoro::Task<ReceiverLevel> readAfterGate(GatedVolumeControl *self)
    {
        if (self->readGate)
            co_await Gate::pass(self->readGate);
        co_return co_await self->ScriptedVolumeControl::readLevel();
    }
};

// The activity the forwarder holds, counted.
struct ActivityCounter {
    int begun = 0;
    int held = 0;
    ActivityStarter starter()
    {
        return [this](const LogAction &) {
            ++begun;
            ++held;
            auto activity = std::make_shared<QObject>();
            QObject::connect(activity.get(), &QObject::destroyed, [this] { --held; });
            return activity;
        };
    }
};

struct ForwarderRig {
    using State = MacAudioForwarder::State;
    using Scenario = MockForwardingBackend::Scenario;

    ManualClock clock;
    std::shared_ptr<GatedBackend> backend = std::make_shared<GatedBackend>();
    std::shared_ptr<GatedVolumeControl> control;
    ActivityCounter activity;
    QStringList log;
    QList<State> states;
    std::unique_ptr<MacAudioForwarder> forwarder;
    std::optional<QString> input = QStringLiteral("airplay");
    std::optional<qint64> capRaw;
    int selections = 0;
    int inputReads = 0;
    std::chrono::steady_clock::time_point streamedAt; // when streaming last began
    Gate *inputGate = nullptr;

    ForwarderRig()
    {
        clock.autoAdvance = false;
        control = std::make_shared<GatedVolumeControl>(clock, ReceiverLevel{30, false});
        control->requestTime = std::chrono::milliseconds(0);
        MacAudioForwarderOptions options{clock.clock(), clock.sleep(), activity.starter()};
        forwarder = std::make_unique<MacAudioForwarder>(
            backend, [this](const QString &line) { log << line; }, options);
        QObject::connect(forwarder.get(), &MacAudioForwarder::stateChanged, [this] {
            states << forwarder->state();
            if (forwarder->state() == State::streaming())
                streamedAt = clock.now;
        });
    }
    ~ForwarderRig()
    {
        forwarder->stop(std::nullopt, false);
        forwarder.reset(); // waits for the link stops still running
        QCoreApplication::processEvents();
    }

    static QCoro::Task<std::optional<QString>> readInput(ForwarderRig *self)
    {
        ++self->inputReads;
        if (self->inputGate)
            co_await Gate::pass(self->inputGate);
        // A copy: QCoro moves from a non-const lvalue handed to co_return.
        co_return std::optional<QString>(self->input);
    }
    ForwardingTarget target()
    {
        return {QStringLiteral("192.0.2.10"), QStringLiteral("Den"), capRaw, control,
                [this] { return readInput(this); }};
    }
    void start() { forwarder->start(target(), [this] { ++selections; }); }
    // Plays s seconds of the manual clock in slices of 0.1 s, letting the link stops running in
    // the background (which take real time) finish between two slices.
    void play(double s)
    {
        settleBackground();
        auto left = std::chrono::milliseconds(std::llround(s * 1000));
        do {
            const auto slice = std::min(left, std::chrono::milliseconds(100));
            clock.advance(slice);
            left -= slice;
            settleBackground();
        } while (left.count() > 0);
    }
    void settleBackground()
    {
        if (!forwarder->isTearingDown())
            return;
        waitUntil([this] { return !forwarder->isTearingDown(); });
        // The end of a stop reaches the attempt waiting for it as a posted event.
        waitUntil([] { return false; }, std::chrono::milliseconds(10));
    }
    // Streams an ok session (the settle takes its 2.5 s).
    void startStreaming()
    {
        start();
        play(3.0);
        ASSERT_EQ(forwarder->state(), State::streaming());
    }
    std::shared_ptr<MockLink> lastLink() const { return backend->links.isEmpty() ? nullptr : backend->links.last(); }
};

// The rig as a test fixture.
struct ForwarderHarness : ::testing::Test, ForwarderRig {};

inline std::ostream &operator<<(std::ostream &out, const MacAudioForwarder::State &s)
{
    static const char *names[] = {"preparing", "reconnecting", "failed", "idle", "streaming"};
    out << names[int(s.kind)];
    if (!s.text.isEmpty())
        out << " \"" << s.text.toStdString() << "\"";
    if (s.attempt)
        out << " " << s.attempt;
    return out;
}

} // namespace tw::test

namespace tw {
inline void PrintTo(const MacAudioForwarder::State &s, std::ostream *out)
{
    test::operator<<(*out, s);
}
} // namespace tw
