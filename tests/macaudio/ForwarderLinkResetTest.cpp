// The forwarder on the real AirPlay sender against a scripted receiver that resets its RTSP
// connection while the first volume settle runs, and whose volume cannot be read just then:
// whichever of the two news the forwarder takes first, its state always matches its link.

#include "macaudio/LiveForwardingBackend.h"
#include "macaudio/MockCapture.h"
#include "macaudio/VolumeSafetyError.h"
#include "tests/fakes/ScriptedRTSPServer.h"
#include "tests/macaudio/ForwarderHarness.h"

#include <mutex>
#include <stdexcept>
#include <thread>

namespace tw {
namespace {

using test::Gate;
using test::waitUntil;
using State = MacAudioForwarder::State;

// The live back end, with the scripted receiver in place of the mDNS lookup and a capture that
// hears nothing in place of the sound server.
class ScriptedReceiverBackend : public LiveForwardingBackend {
public:
    ScriptedReceiverBackend(quint16 port, Log log) : LiveForwardingBackend(std::move(log)), port_(port) {}
    QCoro::Task<RAOPEndpoint> resolve(QString, std::optional<QString>) override
    {
        co_return RAOPEndpoint{QStringLiteral("127.0.0.1"), port_, QStringLiteral("Den")};
    }
    std::shared_ptr<AudioCaptureSession> makeCapture() override { return std::make_shared<MockCapture>(true); }

private:
    quint16 port_;
};

struct ResetDuringSettle : ::testing::Test {
    test::ScriptedRTSPServer server;
    test::ManualClock clock;
    std::mutex senderLogMutex;
    QStringList senderLog; // the sender's lines, written on its own threads
    std::shared_ptr<ScriptedReceiverBackend> backend;
    std::shared_ptr<test::GatedVolumeControl> control;
    test::ActivityCounter activity;
    QList<State> states;
    std::unique_ptr<MacAudioForwarder> forwarder;
    Gate gate;

    ResetDuringSettle()
    {
        clock.autoAdvance = false;
        backend = std::make_shared<ScriptedReceiverBackend>(server.port(), [this](const QString &line) {
            std::lock_guard guard(senderLogMutex);
            senderLog << line;
        });
        control = std::make_shared<test::GatedVolumeControl>(clock, ReceiverLevel{30, false});
        control->requestTime = std::chrono::milliseconds(0);
        forwarder = std::make_unique<MacAudioForwarder>(backend, [](const QString &) {},
                                                        MacAudioForwarderOptions{clock.clock(), clock.sleep(),
                                                                                 activity.starter()});
        QObject::connect(forwarder.get(), &MacAudioForwarder::stateChanged,
                         [this] { states << forwarder->state(); });
    }
    ~ResetDuringSettle() override
    {
        control->readGate = nullptr;
        if (gate.waiting)
            gate.open();
        forwarder->stop(std::nullopt, true);
        forwarder.reset();
    }

    static QCoro::Task<std::optional<QString>> onAirPlay() { co_return QStringLiteral("airplay"); }
    void start()
    {
        forwarder->start({QStringLiteral("127.0.0.1"), QStringLiteral("Den"), std::nullopt, control, &onAirPlay}, {});
    }
    int sessionsOpened() const
    {
        int n = 0;
        for (const test::ReceivedRequest &r : server.requests())
            n += r.method == QLatin1String("RECORD");
        return n;
    }
    bool senderLogged(const QString &prefix)
    {
        std::lock_guard guard(senderLogMutex);
        for (const QString &line : senderLog)
            if (line.startsWith(prefix))
                return true;
        return false;
    }
    // Plays seconds of the forwarder's clock, giving the real sockets time between slices.
    void play(double seconds)
    {
        for (int i = 0; i < int(seconds * 10); ++i) {
            clock.advance(std::chrono::milliseconds(100));
            waitUntil([] { return false; }, std::chrono::milliseconds(5));
        }
    }
};

TEST_F(ResetDuringSettle, TheFailingSettleStandsDownAndTheStateFollowsTheLink)
{
    const auto unreadable = [] { throw std::runtime_error("no answer"); };
    const QString couldNotRead = VolumeSafetyError::couldNotRead(QStringLiteral("no answer")).errorDescription();
    for (const bool linkEndFirst : {true, false}) {
        SCOPED_TRACE(linkEndFirst ? "the link's end is handled before the settle fails"
                                  : "the settle fails before the link's end is handled");
        forwarder->stop(std::nullopt, true);
        states.clear();
        control->failures.clear();
        {
            std::lock_guard guard(senderLogMutex);
            senderLog.clear();
        }
        const int sessionsBefore = sessionsOpened();

        // The first attempt streams silence and settles; its next reading waits at the gate.
        start();
        ASSERT_TRUE(waitUntil([&] { return forwarder->link() != nullptr; }));
        control->readGate = &gate;
        clock.advance(std::chrono::milliseconds(200));
        ASSERT_TRUE(gate.waiting);

        if (linkEndFirst) {
            server.resetConnection();
            ASSERT_TRUE(waitUntil([&] { return forwarder->state() == State::reconnecting(1); }));
            control->readGate = nullptr;
            control->failures[QStringLiteral("read")] = unreadable;
            const int readsBefore = control->reads;
            gate.open(); // the old attempt's reading fails now
            ASSERT_TRUE(waitUntil([&] { return control->reads > readsBefore; }));
            control->failures.clear();
            // The reconnect finds a receiver that answers again and streams.
            for (int i = 0; i < 50 && forwarder->state() != State::streaming(); ++i)
                play(0.5);
            EXPECT_EQ(forwarder->state(), State::streaming());
            EXPECT_FALSE(states.contains(State::failed(couldNotRead)));
            EXPECT_TRUE(forwarder->hasTarget());
            EXPECT_EQ(sessionsOpened(), sessionsBefore + 2);

            // The receiver then ends the session: the forwarder notices.
            server.closeConnection();
            EXPECT_TRUE(waitUntil([&] { return forwarder->state() != State::streaming(); }));
            EXPECT_EQ(forwarder->state(), State::failed(RAOPError::closedByReceiver().errorDescription()));
        } else {
            // The failing reading is let go first; the sender then sees the reset and posts its
            // news behind it. The level restore's own reading waits at the gate meanwhile.
            control->failures[QStringLiteral("read")] = unreadable;
            const int readsBefore = control->reads;
            gate.open();
            server.resetConnection();
            const auto seen = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!senderLogged(QStringLiteral("session ended: ")) && std::chrono::steady_clock::now() < seen)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_TRUE(senderLogged(QStringLiteral("session ended: ")));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ASSERT_TRUE(waitUntil([&] { return control->reads > readsBefore && gate.waiting; }));
            waitUntil([] { return false; }, std::chrono::milliseconds(50)); // the news arrives
            gate.open();
            control->failures.clear();
            control->readGate = nullptr;
            play(3.0);
            EXPECT_EQ(forwarder->state(), State::failed(couldNotRead));
            EXPECT_FALSE(states.contains(State::reconnecting(1)));
            EXPECT_FALSE(forwarder->hasTarget());
            EXPECT_EQ(sessionsOpened(), sessionsBefore + 1);
        }
        EXPECT_TRUE(waitUntil([&] { return activity.held == 0; }));
    }
}

} // namespace
} // namespace tw
