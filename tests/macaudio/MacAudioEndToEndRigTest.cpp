// A whole sending session with real peers, in the AirPlay rig's network namespace: the
// macaudio-session tool (the application's store, live back end and system events) against the
// fake receiver on port 80, shairport-sync, a headless PulseAudio playing a tone and a fake
// logind on the rig's system bus. A tcpdump capture of the loopback shows when audio packets
// carried sound and when the receiver was told TEARDOWN. The sound server restarts while the
// session sends, and the user picks another output meanwhile: each application's own output
// is what it was before, afterwards.

#include "platform/PrivateSinkRouting.h"
#include "tests/fakes/FakeLogind.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/macaudio/PcapReader.h"
#include "tests/macaudio/SessionTool.h"
#include "tests/support/AirPlayRig.h"
#include "tests/support/HeadlessPulseAudio.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SoundServerTestKit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace tw {
namespace {

// The fake receiver's main zone before AirPlay: volume 60 of 161, so with the maximum of
// -20 dB (121) the allowed level is 60.
constexpr int kVolumeBefore = 60;
constexpr int kRaisedVolume = 90;
const QString kName = QStringLiteral("Den");

double now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A receiver request's time on the wall clock (the capture's clock).
double wallTime(std::chrono::steady_clock::time_point t)
{
    return now() - std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

struct Rig {
    test::FakeReceiver fake{QStringLiteral(TONEWICK_SOURCE_DIR "/resources/fixtures")};
    test::FakeLogind logind{qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS")};
    test::HeadlessPulseAudio pulse;
    std::unique_ptr<QProcess> tone;
    QString pcap = qEnvironmentVariable("TW_RIG_DIR") + QStringLiteral("/session-%1.pcap").arg(quintptr(this));
    QProcess tcpdump;
    std::unique_ptr<test::SessionTool> tool;

    // Everything but the tool; false (with a message) when a peer is missing.
    bool start(std::string &why)
    {
        if (!fake.listen(QHostAddress::LocalHost, 80))
            return why = "the fake receiver cannot listen on 127.0.0.1:80", false;
        QJsonObject status = fake.state(QStringLiteral("main_getStatus"));
        status.insert(QStringLiteral("power"), QStringLiteral("on"));
        status.insert(QStringLiteral("volume"), kVolumeBefore);
        status.insert(QStringLiteral("input"), QStringLiteral("hdmi1"));
        fake.setState(QStringLiteral("main_getStatus"), status);
        if (!logind.isServing())
            return why = "no fake logind on the rig's system bus", false;
        if (!pulse.isRunning())
            return why = "no headless PulseAudio: " + pulse.log().toStdString(), false;
        tone = pulse.playTone(440, 0.5, 120);
        if (!pulse.waitForLevel(QStringLiteral("speakers"), 0.5 / std::sqrt(2.0)))
            return why = "the tone does not play", false;
        tcpdump.setProcessChannelMode(QProcess::MergedChannels);
        tcpdump.start(QStringLiteral("tcpdump"), {"--immediate-mode", "-U", "-i", "lo", "-n", "-w", pcap,
                                                   "udp or tcp port " + qEnvironmentVariable("TW_RIG_PORT")});
        if (!tcpdump.waitForReadyRead(5000))
            return why = "tcpdump did not start", false;
        return true;
    }
    void startTool()
    {
        tool = std::make_unique<test::SessionTool>(QStringList{QStringLiteral("--seconds"), QStringLiteral("60")},
                                                   test::SessionTool::Settings{"Tonewick",
                                                                               "receiverHost=127.0.0.1\nmaxVolumeDB=-20\n"});
    }
    // Quits the tool and stops the capture; the packets captured.
    QList<test::CapturedPacket> finish(double *exitedAt = nullptr)
    {
        tool->send("quit");
        EXPECT_TRUE(tool->process.waitForFinished(10000));
        if (exitedAt)
            *exitedAt = now();
        QTest::qWait(200);
        tcpdump.terminate();
        tcpdump.waitForFinished(5000);
        return test::readPcap(pcap);
    }
    ~Rig()
    {
        if (tcpdump.state() != QProcess::NotRunning) {
            tcpdump.kill();
            tcpdump.waitForFinished();
        }
        tool.reset();
        if (tone) {
            tone->kill();
            tone->waitForFinished();
        }
    }
    QList<double> requestTimes(const QString &commandAndQuery) const
    {
        QList<double> times;
        for (const auto &r : fake.requests())
            if ((r.query.isEmpty() ? r.command() : r.command() + '?' + r.query) == commandAndQuery)
                times.append(wallTime(r.time));
        return times;
    }
};

// The receiver's own reactions: it turns itself up a moment after AirPlay is chosen (as the
// stream reaches it), and a stubborn one turns itself up again after every volume command.
void raiseOnAirPlay(test::FakeReceiver &fake, bool stubborn)
{
    const auto raise = [](test::FakeReceiver &f) {
        QJsonObject status = f.state(QStringLiteral("main_getStatus"));
        status.insert(QStringLiteral("volume"), kRaisedVolume);
        f.setState(QStringLiteral("main_getStatus"), status);
    };
    fake.setAfterSet([stubborn, raise](test::FakeReceiver &f, const test::RecordedRequest &r) {
        if (r.command() == "main/setInput" && r.queryValue("input") == "airplay")
            QTimer::singleShot(800, &f, [&f, raise] { raise(f); });
        else if (stubborn && r.command() == "main/setVolume")
            raise(f);
    });
}

#define START_RIG(rig)                                                                                          \
    if (!test::insideAirPlayRig())                                                                             \
        GTEST_SKIP() << "runs inside the AirPlay rig";                                                         \
    Rig rig;                                                                                                   \
    {                                                                                                          \
        std::string why;                                                                                       \
        ASSERT_TRUE(rig.start(why)) << why;                                                                    \
    }

TEST(MacAudioEndToEnd, InsideTheAirPlayRig)
{
    test::runInsideAirPlayRig({}, QStringLiteral("MacAudioEndToEndInside.*"), 150000);
}

TEST(MacAudioEndToEndInside, RaisedVolumeIsLoweredBeforeAnyAudiblePacket)
{
    START_RIG(rig);
    raiseOnAirPlay(rig.fake, false);
    rig.startTool();
    // Streaming, and the note says what the volume safety did.
    ASSERT_TRUE(rig.tool->waitFor(
        "streaming", kName + " raised its volume when AirPlay started; Tonewick set it back before any audio played."))
        << rig.tool->process.readAllStandardError().toStdString();
    QTest::qWait(2500); // past the fade-in: the tone is loud by now
    const auto packets = rig.finish();

    const QList<double> lowered = rig.requestTimes(QStringLiteral("main/setVolume?volume=%1").arg(kVolumeBefore));
    ASSERT_FALSE(lowered.isEmpty());
    double firstAudible = 0;
    int audio = 0;
    for (const auto &p : packets)
        if (test::isAudioPacket(p)) {
            ++audio;
            if (!firstAudible && test::isAudible(p))
                firstAudible = p.time;
        }
    EXPECT_GT(audio, 100);
    ASSERT_GT(firstAudible, 0) << "the tone never reached the receiver";
    EXPECT_LT(lowered.first(), firstAudible);
    // The receiver's request log: the input first, the lowering after it, before any sound.
    const QList<double> selected = rig.requestTimes(QStringLiteral("main/setInput?input=airplay"));
    ASSERT_EQ(selected.size(), 1);
    EXPECT_LT(selected.first(), lowered.first());
    const QJsonObject final = rig.tool->lines.last();
    EXPECT_EQ(final.value("lastSettle").toObject().value("corrections").toArray().first().toObject().value("from").toInt(),
              kRaisedVolume);
}

TEST(MacAudioEndToEndInside, ReceiverThatWillNotComeDownGetsNoSound)
{
    START_RIG(rig);
    raiseOnAirPlay(rig.fake, true);
    rig.startTool();
    ASSERT_TRUE(rig.tool->waitFor("failed")) << rig.tool->process.readAllStandardError().toStdString();
    EXPECT_EQ(rig.tool->last().value("text").toString(),
              QStringLiteral("The receiver raised its volume to %1 and did not come back to %2. No audio was sent.")
                  .arg(kRaisedVolume)
                  .arg(kVolumeBefore));
    const auto packets = rig.finish();
    int audio = 0;
    for (const auto &p : packets)
        if (test::isAudioPacket(p)) {
            ++audio;
            EXPECT_FALSE(test::isAudible(p)) << "a packet with sound left at " << p.time;
        }
    EXPECT_GT(audio, 100); // silence streamed while the volume was watched
}

TEST(MacAudioEndToEndInside, InputChangeSleepWakeAndQuitEachTellTheReceiver)
{
    START_RIG(rig);
    rig.startTool();
    auto &tool = *rig.tool;
    ASSERT_TRUE(tool.waitFor("streaming")) << tool.process.readAllStandardError().toStdString();

    // Another input, once streaming has lasted past its first 3 s.
    QTest::qWait(3200);
    const double changedAt = now();
    QJsonObject status = rig.fake.state(QStringLiteral("main_getStatus"));
    status.insert(QStringLiteral("input"), QStringLiteral("spotify"));
    rig.fake.setState(QStringLiteral("main_getStatus"), status);
    ASSERT_TRUE(tool.waitFor("idle", QStringLiteral("Stopped: ") + kName + " switched to another input."));

    // Sleep: idle, paused; the inhibitor goes once the receiver was told.
    tool.send("start");
    ASSERT_TRUE(tool.waitFor("streaming"));
    const int held = int(rig.logind.inhibitors().size()) - 1;
    ASSERT_GE(held, 1);
    ASSERT_TRUE(rig.logind.isHeld(held));
    const int selections = rig.requestTimes(QStringLiteral("main/setInput?input=airplay")).size();
    const double sleptAt = now();
    rig.logind.prepareForSleep(true);
    ASSERT_TRUE(test::waitUntil([&] { return !rig.logind.isHeld(held); }, std::chrono::seconds(5)));
    const double releasedAt = now();
    ASSERT_TRUE(tool.waitFor("idle", QStringLiteral("Paused while the computer slept.")));

    // Wake: resumed 4 s later, without choosing the input again.
    const double wokeAt = now();
    rig.logind.prepareForSleep(false);
    ASSERT_TRUE(tool.waitFor("preparing"));
    EXPECT_GE(now() - wokeAt, 3.75); // 4 s on a coarse timer, which may end up to 5 % early
    ASSERT_TRUE(tool.waitFor("streaming"));
    EXPECT_EQ(rig.requestTimes(QStringLiteral("main/setInput?input=airplay")).size(), selections);

    const double quitAt = now();
    double exitedAt = 0;
    const auto packets = rig.finish(&exitedAt);
    const QList<double> teardowns = test::rtspRequests(packets, "TEARDOWN");
    const auto within = [&](double from, double to) {
        return std::any_of(teardowns.begin(), teardowns.end(), [&](double t) { return t >= from && t <= to; });
    };
    EXPECT_TRUE(within(changedAt, sleptAt)) << "no TEARDOWN after the input change";
    EXPECT_TRUE(within(sleptAt, releasedAt)) << "no TEARDOWN before sleep was let go";
    EXPECT_TRUE(within(quitAt, exitedAt)) << "no TEARDOWN before the tool ended";
}

// An application whose streams the user sent to the headphones (the speakers are the default).
const QString kPinned = QStringLiteral("tw-pinned");
const QString kHeadphones = QStringLiteral("headphones");
const QString kPrivateSink = QLatin1String(kPrivateSinkName);

bool eventually(const std::function<bool()> &holds, std::chrono::milliseconds bound)
{
    return test::waitUntil(holds, bound);
}

struct PinnedApplication {
    const test::HeadlessPulseAudio &pulse;
    std::unique_ptr<QProcess> player;

    // Pins the application and starts a stream of it; true when the memory sent it to the headphones.
    bool play()
    {
        stop();
        player = pulse.playTone(660, 0.5, 120, {QString(), kPinned, true});
        return eventually([this] { return sink() == kHeadphones; }, std::chrono::seconds(5));
    }
    QString sink() const { return pulse.sinkOfEachApplication().value(kPinned); }
    void stop()
    {
        if (player) {
            player->kill();
            player->waitForFinished();
        }
    }
    ~PinnedApplication() { stop(); }
};

// After the session: the speakers are the default again, the application's entry in the
// stream memory names the headphones, and its next stream plays there.
void expectEachOutputAsBefore(Rig &rig, PinnedApplication &pinned)
{
    EXPECT_EQ(rig.pulse.defaultSink(), QStringLiteral("speakers"));
    EXPECT_FALSE(rig.pulse.sinkNames().contains(kPrivateSink));
    EXPECT_EQ(test::streamMemory().value(test::applicationEntry(kPinned)), kHeadphones);
    EXPECT_TRUE(pinned.play()) << "a new stream of the application plays on " << pinned.sink().toStdString();
}

TEST(MacAudioEndToEnd, SoundServerRestartInsideTheAirPlayRig)
{
    test::runInsideAirPlayRig({}, QStringLiteral("MacAudioSoundServerInside.*"), 150000);
}

TEST(MacAudioSoundServerInside, ARestartWhileSendingKeepsEachApplicationsOutput)
{
    struct Case {
        const char *what;
        int awayMs;
        bool sessionGoesOn;
    };
    // The capture waits 5 s for a server that went away.
    const Case cases[] = {
        {"back after 1 s: the session goes on", 1000, true},
        {"back after the session failed", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        START_RIG(rig);
        ASSERT_TRUE(test::pinApplication(kPinned, kHeadphones));
        PinnedApplication pinned{rig.pulse, {}};
        ASSERT_TRUE(pinned.play());
        rig.startTool();
        auto &tool = *rig.tool;
        ASSERT_TRUE(tool.waitFor("streaming")) << tool.process.readAllStandardError().toStdString();
        ASSERT_TRUE(eventually([&] { return pinned.sink() == kPrivateSink; }, std::chrono::seconds(5)));

        rig.pulse.stopServer();
        if (c.sessionGoesOn) {
            QTest::qWait(c.awayMs);
        } else {
            ASSERT_TRUE(tool.waitFor("failed")) << tool.process.readAllStandardError().toStdString();
        }
        ASSERT_TRUE(rig.pulse.startServer()) << rig.pulse.log().toStdString();
        if (c.sessionGoesOn) {
            // The desktop is sent again, and the application's entry is back meanwhile.
            EXPECT_TRUE(eventually([&] { return rig.pulse.defaultSink() == kPrivateSink; }, std::chrono::seconds(8)));
            EXPECT_TRUE(eventually(
                [] { return test::streamMemory().value(test::applicationEntry(kPinned)) == kHeadphones; },
                std::chrono::seconds(3)));
            EXPECT_TRUE(std::none_of(tool.lines.begin(), tool.lines.end(),
                                     [](const QJsonObject &line) { return line.value("state") == QStringLiteral("failed"); }))
                << "the session ended with the server";
            rig.finish();
        } else {
            // Nothing sends any more; the stop's later tries find the server back.
            EXPECT_TRUE(eventually(
                [] { return test::streamMemory().value(test::applicationEntry(kPinned)) == kHeadphones; },
                std::chrono::seconds(6)));
        }
        expectEachOutputAsBefore(rig, pinned);
        if (!c.sessionGoesOn)
            rig.finish();
    }
}

// While sending, the user picks another output in the sound settings (the speakers, or the
// pinned application's own); the session follows with a new capture. After the session the
// application's running stream is on its own output and stays there when the user then makes
// the speakers the default, and its next stream plays there too.
TEST(MacAudioSoundServerInside, APinnedStreamKeepsItsOwnSinkWhateverOutputTheUserChoseWhileSending)
{
    for (const QString &chosen : {QStringLiteral("speakers"), kHeadphones}) {
        SCOPED_TRACE(chosen.toStdString());
        START_RIG(rig);
        ASSERT_TRUE(test::pinApplication(kPinned, kHeadphones));
        PinnedApplication pinned{rig.pulse, {}};
        ASSERT_TRUE(pinned.play());
        rig.startTool();
        auto &tool = *rig.tool;
        ASSERT_TRUE(tool.waitFor("streaming")) << tool.process.readAllStandardError().toStdString();
        ASSERT_TRUE(eventually([&] { return pinned.sink() == kPrivateSink; }, std::chrono::seconds(5)));

        rig.pulse.pactl({QStringLiteral("set-default-sink"), chosen});
        QTest::qWait(500);
        EXPECT_TRUE(eventually([&] { return rig.pulse.defaultSink() == kPrivateSink; }, std::chrono::seconds(8)));
        EXPECT_TRUE(eventually([&] { return pinned.sink() == kPrivateSink; }, std::chrono::seconds(5)));
        rig.finish();
        EXPECT_EQ(pinned.sink(), kHeadphones) << "the application's stream came back to another sink";

        // The user now makes the speakers the default: the running stream keeps its own output.
        rig.pulse.pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
        EXPECT_TRUE(
            eventually([&] { return rig.pulse.defaultSink() == QStringLiteral("speakers"); }, std::chrono::seconds(3)));
        QTest::qWait(500);
        EXPECT_EQ(pinned.sink(), kHeadphones) << "the application's running stream followed the default";
        expectEachOutputAsBefore(rig, pinned);
    }
}

// The routing's record cannot be written (a file stands where its folder should be): the
// session fails saying where and why, and not one stream moved on the way.
TEST(MacAudioSoundServerInside, ARecordThatCannotBeWrittenFailsTheSessionBeforeAnyStreamMoves)
{
    START_RIG(rig);
    ASSERT_TRUE(test::pinApplication(kPinned, kHeadphones));
    PinnedApplication pinned{rig.pulse, {}};
    ASSERT_TRUE(pinned.play());
    const QString blocked = rig.pulse.stateFolder() + QStringLiteral("/tonewick");
    ASSERT_TRUE(QDir().mkpath(rig.pulse.stateFolder()));
    QDir(blocked).removeRecursively();
    {
        QFile blocker(blocked);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    rig.startTool();
    auto &tool = *rig.tool;
    ASSERT_TRUE(tool.waitFor("failed")) << tool.process.readAllStandardError().toStdString();
    const QString text = tool.last().value("text").toString();
    EXPECT_TRUE(text.contains(blocked + QStringLiteral(": Not a directory"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("No computer audio was sent."))) << text.toStdString();
    EXPECT_EQ(rig.pulse.defaultSink(), QStringLiteral("speakers"));
    EXPECT_FALSE(rig.pulse.sinkNames().contains(kPrivateSink));
    EXPECT_EQ(pinned.sink(), kHeadphones);
    EXPECT_TRUE(rig.pulse.waitForLevel(QStringLiteral("speakers"), 0.5 / std::sqrt(2.0)));
    for (const auto &p : rig.finish())
        EXPECT_FALSE(test::isAudioPacket(p) && test::isAudible(p)) << "a packet with sound left at " << p.time;
    QFile::remove(blocked);
}


} // namespace
} // namespace tw
