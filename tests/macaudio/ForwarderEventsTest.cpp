// What watches a running session: the monitor (counters, silence, the post-start guard), the
// capture swap after an output-device change, sleep and wake, exit, and the system activity.

#include "macaudio/CaptureError.h"
#include "platform/SystemSleepEvents.h"
#include "tests/macaudio/ForwarderHarness.h"

#include <QMetaObject>

namespace tw {
namespace {

using test::ForwarderHarness;
using State = MacAudioForwarder::State;
using Scenario = MockForwardingBackend::Scenario;

struct ForwarderEvents : ForwarderHarness {};

TEST_F(ForwarderEvents, MonitorCopiesCountersAndFlagsSilence)
{
    backend->scenario = Scenario::noSignal;
    startStreaming();
    EXPECT_EQ(forwarder->stats().packetsSent, 0);
    play(1.0);
    EXPECT_EQ(forwarder->stats().packetsSent, 125);
    // A capture that never heard anything: silent once 8 s have passed since the monitor began.
    const double since = std::chrono::duration<double>(clock.now - streamedAt).count();
    play(7.0 - since);
    EXPECT_FALSE(forwarder->noSignal());
    play(1.0);
    EXPECT_TRUE(forwarder->noSignal());
    forwarder->stop(std::nullopt, false);
    EXPECT_FALSE(forwarder->noSignal());
    EXPECT_EQ(forwarder->stats().packetsSent, 125); // kept after the stop

    // A capture that hears sound never sets it.
    backend->scenario = Scenario::ok;
    startStreaming();
    play(10);
    EXPECT_FALSE(forwarder->noSignal());
}

TEST_F(ForwarderEvents, GuardKeepsTheVolumeDownInTheFirstSeconds)
{
    capRaw = 35;
    control->level = {40, false};
    startStreaming();
    const int readsAtStart = control->reads;
    // The receiver turns itself up just after the sound started.
    control->level.volume = 45;
    play(1.2);
    EXPECT_EQ(control->level.volume, 35);
    EXPECT_TRUE(log.contains(QStringLiteral("post-start guard lowered 45→35")));
    play(4.0);
    const int readsInGuard = control->reads - readsAtStart;
    EXPECT_GE(readsInGuard, 5); // a pass a second, each a read (and the lowering's read once)
    control->level.volume = 50;
    play(5.0);
    EXPECT_EQ(control->reads - readsAtStart, readsInGuard); // past 5 s the guard reads nothing
    EXPECT_EQ(control->level.volume, 50);
    EXPECT_EQ(forwarder->state(), State::streaming());
    // The guard leaves the settle's note alone.
    EXPECT_EQ(forwarder->note(), QStringLiteral("Den was above your Max volume setting, so it was lowered to that "
                                                "limit before audio started."));
}

TEST_F(ForwarderEvents, OutputDeviceChangeSwapsTheCapture)
{
    // Before streaming: nothing happens.
    start();
    play(2.0);
    ASSERT_TRUE(backend->links.size() == 1 && backend->captures.isEmpty());
    play(1.0);
    ASSERT_EQ(forwarder->state(), State::streaming());
    const auto first = backend->captures.first();
    const auto link = lastLink();

    first->onOutputDeviceChanged()();
    play(0);
    ASSERT_EQ(backend->captures.size(), 2);
    const auto second = backend->captures.last();
    EXPECT_TRUE(first->stopped());
    EXPECT_TRUE(second->started());
    EXPECT_EQ(second->fadeInSeconds(), 1.5);
    EXPECT_EQ(link->source(), second);
    EXPECT_EQ(forwarder->capture(), second);
    EXPECT_FALSE(link->stopped());
    EXPECT_EQ(forwarder->state(), State::streaming());

    // A new capture that cannot start ends the session.
    backend->scenario = Scenario::captureDenied;
    second->onOutputDeviceChanged()();
    play(0);
    EXPECT_EQ(forwarder->state(), State::failed(CaptureError::coreAudio("create process tap", -1).errorDescription()));
    EXPECT_EQ(forwarder->note(), std::nullopt);
    EXPECT_TRUE(link->stopped());
}

// The sound server answers a capture's start on its own thread, so the output can change while
// a capture is still starting, after it read the old one: the change is followed once the
// capture is in place, for the session's first capture and for a swap's.
TEST_F(ForwarderEvents, AnOutputChangeWhileACaptureStartsIsFollowedOnceItHasStarted)
{
    for (const bool duringSwap : {false, true}) {
        SCOPED_TRACE(duringSwap ? "while a swap's capture starts" : "while the first capture starts");
        test::ForwarderRig h;
        test::Gate gate;
        if (duringSwap)
            h.startStreaming();
        h.backend->onCaptureStart = [&gate] { return test::Gate::pass(&gate); };
        if (duringSwap) {
            h.backend->captures.last()->onOutputDeviceChanged()();
            h.play(0);
        } else {
            h.start();
            h.play(3.0);
        }
        ASSERT_TRUE(gate.waiting);
        const auto starting = h.backend->captures.last();
        const qsizetype made = h.backend->captures.size();
        h.backend->onCaptureStart = nullptr;

        starting->onOutputDeviceChanged()();
        h.play(0);
        EXPECT_EQ(h.backend->captures.size(), made); // nothing is swapped under a start
        gate.open();
        h.play(0);
        ASSERT_EQ(h.backend->captures.size(), made + 1);
        const auto followed = h.backend->captures.last();
        EXPECT_TRUE(starting->stopped());
        EXPECT_TRUE(followed->started());
        EXPECT_EQ(h.lastLink()->source(), followed);
        EXPECT_EQ(h.forwarder->capture(), followed);
        EXPECT_EQ(h.forwarder->state(), State::streaming());
    }
}

TEST_F(ForwarderEvents, SleepPausesAndWakeResumesWhenStillOnAirPlay)
{
    // Sleep while idle or failed does nothing.
    forwarder->willSleep();
    EXPECT_FALSE(forwarder->hasResumeTarget());

    const State active[] = {State::preparing("Holding"), State::reconnecting(1), State::streaming()};
    for (const State &phase : active) {
        SCOPED_TRACE(phase.kind == State::Kind::streaming ? "streaming" : phase.text.toStdString());
        forwarder->stop(std::nullopt, false);
        if (phase.kind == State::Kind::reconnecting)
            backend->scenario = Scenario::network;
        start();
        play(phase.kind == State::Kind::streaming ? 3.0 : 0.5);
        ASSERT_EQ(forwarder->state().kind, phase.kind);
        backend->scenario = Scenario::ok;
        forwarder->willSleep();
        EXPECT_EQ(forwarder->state(), State::idle());
        EXPECT_EQ(forwarder->note(), QStringLiteral("Paused while the computer slept."));
        EXPECT_TRUE(forwarder->hasResumeTarget());
    }

    // Still on AirPlay: resumed, without selecting the input again.
    const int selected = selections;
    test::await(forwarder->didWake());
    play(3.0);
    EXPECT_EQ(forwarder->state(), State::streaming());
    EXPECT_EQ(selections, selected);
    EXPECT_FALSE(forwarder->hasResumeTarget());

    // On another input, or unreadable: idle with a note.
    for (const std::optional<QString> &now : {std::optional<QString>("spotify"), std::optional<QString>()}) {
        forwarder->willSleep();
        input = now;
        test::await(forwarder->didWake());
        EXPECT_EQ(forwarder->state(), State::idle());
        EXPECT_EQ(forwarder->note(), QStringLiteral("Not resumed after sleep: Den is no longer on AirPlay."));
        input = QStringLiteral("airplay");
        startStreaming();
    }

    // A start between sleep and the wake check drops the saved target.
    forwarder->willSleep();
    startStreaming();
    test::await(forwarder->didWake());
    EXPECT_FALSE(forwarder->hasResumeTarget());
    EXPECT_EQ(inputReads, 3); // only the three wakes above asked
}

TEST_F(ForwarderEvents, SystemSleepEventsPauseAndResumeFourSecondsAfterWake)
{
    auto *events = new SystemSleepEvents(QDBusConnection(QStringLiteral("none")), forwarder.get());
    forwarder->observeSystemEvents(events);
    startStreaming();
    Q_EMIT events->aboutToSleep();
    EXPECT_EQ(forwarder->state(), State::idle());
    Q_EMIT events->woke();
    play(3.9);
    EXPECT_EQ(forwarder->state(), State::idle());
    EXPECT_EQ(inputReads, 0);
    play(0.2);
    EXPECT_EQ(inputReads, 1);
    EXPECT_TRUE(forwarder->state().isActive());
    play(3.0);
    EXPECT_EQ(forwarder->state(), State::streaming());
}

TEST_F(ForwarderEvents, ActivityIsHeldUntilTheTeardownHasFinished)
{
    backend->stopDelay = 0.3;
    startStreaming();
    EXPECT_EQ(activity.held, 1);
    const auto link = lastLink();
    forwarder->willSleep();
    // The receiver is told (TEARDOWN) before sleep is let go.
    EXPECT_EQ(activity.held, 1);
    EXPECT_FALSE(link->stopped());
    EXPECT_TRUE(test::waitUntil([&] { return activity.held == 0; }));
    EXPECT_TRUE(link->stopped());

    // A teardown that takes too long holds sleep back no longer than the bound.
    forwarder->timing().inhibitorHold = std::chrono::milliseconds(100);
    backend->stopDelay = 1.0;
    input = QStringLiteral("airplay");
    startStreaming();
    const auto slow = lastLink();
    forwarder->stop(std::nullopt, false);
    EXPECT_TRUE(test::waitUntil([&] { return activity.held == 0; }, std::chrono::milliseconds(600)));
    EXPECT_FALSE(slow->stopped());
}

TEST_F(ForwarderEvents, QuitStopsTheLinkBeforeReturning)
{
    test::ForwarderRig rig;
    rig.backend->stopDelay = 0.2;
    rig.forwarder->observeSystemEvents(new SystemSleepEvents(QDBusConnection(QStringLiteral("none")), rig.forwarder.get()));
    rig.start();
    rig.play(3.0);
    ASSERT_EQ(rig.forwarder->state(), State::streaming());
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_TRUE(rig.lastLink()->stopped());
    EXPECT_EQ(rig.forwarder->state(), State::idle());
}

} // namespace
} // namespace tw
