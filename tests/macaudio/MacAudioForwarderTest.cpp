// The forwarder's life of a session against the fixture back end on a manual clock: the states
// and notes of every scenario, retries, the generation rule at every awaited step, the teardown
// chain, and the receiver switching input or power.

#include "macaudio/CaptureError.h"
#include "macaudio/RAOPServiceResolver.h"
#include "macaudio/VolumeSafetyError.h"
#include "tests/macaudio/ForwarderHarness.h"

#include <QElapsedTimer>

#include <cmath>

namespace tw {
namespace {

using test::ForwarderHarness;
using test::Gate;
using State = MacAudioForwarder::State;
using Scenario = MockForwardingBackend::Scenario;

const State kChecking = State::preparing(QStringLiteral("Checking Den's volume"));
const State kFinding = State::preparing(QStringLiteral("Finding Den's AirPlay service"));
const State kConnecting = State::preparing(QStringLiteral("Connecting to Den"));
const State kHolding = State::preparing(QStringLiteral("Holding audio until Den's volume is confirmed"));

struct ScenarioCase {
    const char *name;
    Scenario scenario;
    double seconds; // of the manual clock played after start
    QList<State> states;
    int resolves;
    int connects;
    int captures;
};

struct ForwarderScenarios : ForwarderHarness {};

TEST_F(ForwarderScenarios, EachScenarioEndsInItsStateWithItsSentence)
{
    const QList<State> upToConnect{kChecking, kFinding, kConnecting};
    const QList<State> upToHolding{kChecking, kFinding, kConnecting, kHolding};
    const ScenarioCase cases[] = {
        {"ok", Scenario::ok, 3, upToHolding + QList<State>{State::streaming()}, 1, 1, 1},
        {"noSignal", Scenario::noSignal, 3, upToHolding + QList<State>{State::streaming()}, 1, 1, 1},
        {"refused", Scenario::refused, 3,
         upToConnect + QList<State>{State::failed(RAOPError::refused("ANNOUNCE", 403).errorDescription())}, 1, 1, 0},
        {"busy", Scenario::busy, 3,
         upToConnect
             + QList<State>{State::failed(
                 QStringLiteral("The receiver is busy with another AirPlay source (ANNOUNCE 453)."))},
         1, 1, 0},
        {"notFound", Scenario::notFound, 3,
         {kChecking, kFinding,
          State::failed(RAOPServiceResolver::ResolveError::notFound("192.0.2.10").errorDescription())},
         1, 0, 0},
        // Three retries 1, 3 and 6 s apart, without the preparing texts, then the error.
        {"network", Scenario::network, 11,
         upToConnect
             + QList<State>{State::reconnecting(1), State::reconnecting(2), State::reconnecting(3),
                            State::failed(QStringLiteral("Network error: mock network unavailable"))},
         4, 4, 0},
        {"captureDenied", Scenario::captureDenied, 3,
         upToHolding
             + QList<State>{State::failed(CaptureError::coreAudio("create process tap", -1).errorDescription())},
         1, 1, 0},
    };
    for (const ScenarioCase &c : cases) {
        SCOPED_TRACE(c.name);
        backend->scenario = c.scenario;
        backend->resolveCount = backend->connectCount = 0;
        backend->links.clear();
        backend->captures.clear();
        forwarder->stop(std::nullopt, false);
        states.clear();
        start();
        play(c.seconds);
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(backend->resolveCount, c.resolves);
        EXPECT_EQ(backend->connectCount, c.connects);
        EXPECT_EQ(backend->captures.size(), c.captures);
        const bool streams = forwarder->state() == State::streaming();
        EXPECT_EQ(forwarder->hasTarget(), streams);
        // A failed session lets go of its activity once the link's stop has finished.
        EXPECT_TRUE(test::waitUntil([&] { return activity.held == (streams ? 1 : 0); }));
        EXPECT_EQ(forwarder->note(), std::nullopt);
        EXPECT_EQ(forwarder->receiverName(), QStringLiteral("Den"));
        if (streams) {
            EXPECT_EQ(forwarder->playbackLatency(), 1.25);
            EXPECT_EQ(lastLink()->source(), backend->captures.last());
            EXPECT_EQ(backend->captures.last()->fadeInSeconds(), 1.5);
            EXPECT_TRUE(forwarder->lastSettle().has_value());
        } else if (c.connects > 0 && c.scenario != Scenario::network) {
            // The failed attempt put the receiver back to the allowed level (a read after the settle).
            EXPECT_TRUE(control->requests.last().startsWith("read"));
        }
        for (const auto &link : backend->links)
            EXPECT_EQ(link->stopped(), !streams);
    }
}

TEST_F(ForwarderScenarios, UnsupportedMachineSelectsTheInputAndFailsAtOnce)
{
    backend->scenario = Scenario::needsMacOS;
    start();
    EXPECT_EQ(forwarder->state(), State::failed(CaptureError::requiresNewerMacOS().errorDescription()));
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(activity.begun, 0);
    EXPECT_FALSE(forwarder->hasTarget());
    EXPECT_TRUE(control->requests.isEmpty());
}

TEST_F(ForwarderScenarios, RetriesWaitTheirDelaysAndReconnectsSelectNothing)
{
    backend->scenario = Scenario::network;
    start();
    play(0.0);
    EXPECT_EQ(forwarder->state(), State::reconnecting(1));
    EXPECT_EQ(selections, 1);
    const struct {
        double seconds;
        int resolves;
        State state;
    } steps[] = {{0.9, 1, State::reconnecting(1)}, {0.2, 2, State::reconnecting(2)},
                 {2.7, 2, State::reconnecting(2)}, {0.4, 3, State::reconnecting(3)},
                 {5.6, 3, State::reconnecting(3)}, {0.4, 4, State::failed("Network error: mock network unavailable")}};
    for (const auto &step : steps) {
        play(step.seconds);
        EXPECT_EQ(backend->resolveCount, step.resolves) << clock.seconds();
        EXPECT_EQ(forwarder->state(), step.state) << clock.seconds();
    }
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(inputReads, 3); // every reconnect asks whether the receiver is still on AirPlay
}

TEST_F(ForwarderScenarios, ReconnectFindsAnotherInputOrAnUnreadableReceiver)
{
    // On another input: stop with the note, the input left alone.
    backend->scenario = Scenario::network;
    start();
    input = QStringLiteral("spotify");
    play(1.1);
    EXPECT_EQ(forwarder->state(), State::idle());
    EXPECT_EQ(forwarder->note(), QStringLiteral("Not reconnected: Den switched to another input."));
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(backend->resolveCount, 1);

    // The volume cannot be read on a reconnect: failed at once, no retries left used.
    input = std::nullopt; // an unreadable input counts as still on AirPlay
    start();
    play(0);
    EXPECT_EQ(forwarder->state(), State::reconnecting(1));
    control->failures["read"] = [] { throw RAOPError::timeout("GET"); };
    play(1.1);
    EXPECT_EQ(forwarder->state(),
              State::failed(VolumeSafetyError::couldNotRead(RAOPError::timeout("GET").errorDescription())
                                .errorDescription()));
}

// A stop during any awaited step of an attempt leaves no trace once that step returns.
TEST_F(ForwarderScenarios, StopDuringEachStepLeavesNoTrace)
{
    enum class Step { snapshot, input, resolve, connect, settle, reconnectWait };
    const struct {
        const char *name;
        Step step;
    } cases[] = {{"snapshot", Step::snapshot}, {"reconnect input read", Step::input},
                 {"resolve", Step::resolve},   {"connect", Step::connect},
                 {"settle", Step::settle},     {"reconnect wait", Step::reconnectWait}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::ForwarderRig h;
        h.capRaw = 20; // every settle would lower the receiver from 30
        Gate gate;
        h.backend->onConnect = nullptr;
        if (c.step == Step::snapshot)
            h.control->readGate = &gate;
        if (c.step == Step::resolve)
            h.backend->resolveGate = &gate;
        if (c.step == Step::connect)
            h.backend->onConnect = [&gate] { return Gate::pass(&gate); };
        if (c.step == Step::input || c.step == Step::reconnectWait) {
            h.backend->scenario = Scenario::network;
            h.inputGate = c.step == Step::input ? &gate : nullptr;
        }
        h.start();
        h.play(c.step == Step::settle ? 1.0 : c.step == Step::input ? 1.0 : 0.0);
        if (c.step != Step::settle && c.step != Step::reconnectWait) {
            ASSERT_TRUE(gate.waiting);
        }
        const int requestsBefore = h.control->requests.size();
        h.forwarder->stop(std::nullopt, false);
        h.backend->scenario = Scenario::ok;
        gate.open();
        h.play(12);
        EXPECT_EQ(h.forwarder->state(), State::idle());
        EXPECT_EQ(h.forwarder->note(), std::nullopt);
        EXPECT_EQ(h.states.last(), State::idle());
        EXPECT_FALSE(h.forwarder->link());
        EXPECT_FALSE(h.forwarder->lastSettle());
        EXPECT_EQ(h.activity.held, 0);
        EXPECT_TRUE(h.backend->captures.isEmpty());
        for (const auto &link : h.backend->links)
            EXPECT_TRUE(link->stopped());
        // Nothing more was asked of the receiver than the read that was already under way.
        EXPECT_LE(h.control->requests.size(), requestsBefore + 1) << h.control->requests.join(", ").toStdString();
    }
}

TEST_F(ForwarderScenarios, NewStartWhileStreamingWaitsForTheOldTeardown)
{
    backend->stopDelay = 0.3;
    startStreaming();
    const auto first = lastLink();
    bool firstStoppedAtConnect = false;
    backend->onConnect = [&]() -> QCoro::Task<void> {
        firstStoppedAtConnect = first->stopped();
        return []() -> QCoro::Task<void> { co_return; }();
    };
    start();
    EXPECT_FALSE(first->stopped()); // its stop runs in the background
    clock.advanceSeconds(0.1);
    test::waitUntil([&] { return backend->connectCount == 2; });
    EXPECT_TRUE(firstStoppedAtConnect);
    play(3);
    EXPECT_EQ(forwarder->state(), State::streaming());
    EXPECT_EQ(forwarder->link(), lastLink());
    EXPECT_NE(first, lastLink());
}

TEST_F(ForwarderScenarios, ReceiverChangesStopAfterTheGrace)
{
    const struct {
        const char *name;
        double after;
        std::optional<QString> input;
        std::optional<bool> power;
        std::optional<QString> note; // absent: still streaming
    } cases[] = {
        {"other input within the grace", 2.9, "spotify", true, std::nullopt},
        {"other input after the grace", 3.1, "spotify", true, "Stopped: Den switched to another input."},
        {"power off after the grace", 3.1, "airplay", false, "Stopped: Den was switched off."},
        {"power not reported, still on AirPlay", 3.1, "airplay", std::nullopt, std::nullopt},
        {"input not reported", 3.1, std::nullopt, true, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        forwarder->stop(std::nullopt, false);
        startStreaming();
        clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(
            streamedAt + std::chrono::milliseconds(std::llround(c.after * 1000)) - clock.now));
        forwarder->receiverDidChange(c.input, c.power);
        EXPECT_EQ(forwarder->state(), c.note ? State::idle() : State::streaming());
        EXPECT_EQ(forwarder->note(), c.note);
    }
}

TEST_F(ForwarderScenarios, LinkEndsByItself)
{
    // A network loss after a long stream: reconnecting with three fresh retries.
    startStreaming();
    play(3600);
    const auto first = lastLink();
    first->onEnded()(RAOPError::timeout("the timing port"));
    play(0);
    EXPECT_EQ(forwarder->state(), State::reconnecting(1));
    EXPECT_TRUE(log.contains("link ended: The receiver did not answer the timing port in time."));
    play(1.1 + 3);
    EXPECT_EQ(forwarder->state(), State::streaming());
    EXPECT_TRUE(first->stopped());

    // The receiver hands the session to another sender: failed, no retry.
    lastLink()->onEnded()(RAOPError::closedByReceiver());
    play(0);
    EXPECT_EQ(forwarder->state(), State::failed(RAOPError::closedByReceiver().errorDescription()));
    // The activity goes once the link's stop, running in the background, has finished.
    EXPECT_TRUE(test::waitUntil([&] { return activity.held == 0; }));
}

TEST_F(ForwarderScenarios, StopAfterALinkEndDuringTheSettleEndsBothAttempts)
{
    start();
    play(1.0); // settling
    lastLink()->onEnded()(RAOPError::network("gone"));
    play(0);
    EXPECT_EQ(forwarder->state(), State::reconnecting(1));
    forwarder->stop(std::nullopt, false);
    const int reads = control->reads;
    play(8.0);
    EXPECT_EQ(control->reads, reads); // neither the old settle nor the reconnect reads on
    EXPECT_EQ(forwarder->state(), State::idle());
    EXPECT_FALSE(forwarder->lastSettle());
}

TEST_F(ForwarderScenarios, TakeoverScenarioEndsTheSessionOnce)
{
    backend->scenario = Scenario::takeover;
    // Real seconds, well beyond what a loaded sanitizer build needs to start streaming.
    backend->takeoverAfter = 0.8;
    startStreaming();
    EXPECT_TRUE(test::waitUntil([&] { return forwarder->state().kind == State::Kind::failed; }));
    EXPECT_EQ(forwarder->state().text, RAOPError::closedByReceiver().errorDescription());
    // A link stopped before its takeover never reports it, also once its moment has passed.
    QElapsedTimer sinceConnect;
    sinceConnect.start();
    startStreaming();
    forwarder->stop(std::nullopt, false);
    const qint64 takeoverMs = std::llround(backend->takeoverAfter * 1000);
    ASSERT_LT(sinceConnect.elapsed(), takeoverMs);
    test::waitUntil([&] { return sinceConnect.elapsed() > takeoverMs + 100; }, std::chrono::seconds(3));
    EXPECT_EQ(forwarder->state(), State::idle());
}

TEST_F(ForwarderScenarios, StopNotes)
{
    forwarder->stop(QStringLiteral("Paused while the computer slept."), false);
    forwarder->stop(std::nullopt, false);
    EXPECT_EQ(forwarder->note(), QStringLiteral("Paused while the computer slept."));
    forwarder->setState(State::failed("x"));
    forwarder->stop(std::nullopt, false);
    EXPECT_EQ(forwarder->note(), std::nullopt);
    EXPECT_EQ(forwarder->state(), State::idle());
    // Counters and the last settle survive a stop.
    startStreaming();
    play(1.0);
    forwarder->stop(QStringLiteral("Stopped. The receiver is still on AirPlay."), false);
    EXPECT_EQ(forwarder->stats().packetsSent, 125);
    EXPECT_TRUE(forwarder->lastSettle());
}

} // namespace
} // namespace tw
