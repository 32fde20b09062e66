// The sound-server capture against a real pulseaudio of the test's own: a tone played with
// paplay reaches the writer instead of the speakers while the capture runs, and the desktop
// sounds as before afterwards, on every way out (stop, a sink the user chose, a killed
// process): each stream on its own sink, the server's stream memory as it was, and a
// leftover of a run that has ended (its id now another process's) no obstacle.

#include "platform/PrivateSinkRouting.h"
#include "platform/PulseConnection.h"
#include "platform/SoundServerCapture.h"
#include "tests/support/HeadlessPulseAudio.h"
#include "tests/support/RerunSelf.h"
#include "tests/support/SoundServerTestKit.h"
#include "tests/support/ToneAnalysis.h"

#include <QHash>
#include <QThread>

#include <pulse/def.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

namespace tw {
namespace {

using test::Collected;
using test::HeadlessPulseAudio;
using test::streamMemory;

constexpr double kToneHz = 440;
constexpr double kToneAmplitude = 0.5;
constexpr double kToneLevel = 0.5 / 1.41421356; // its RMS
const QString kSpeakers = QStringLiteral("speakers");

void expectDesktopAsBefore(const HeadlessPulseAudio &server, const QString &sink)
{
    EXPECT_EQ(server.defaultSink(), sink);
    EXPECT_FALSE(server.sinkNames().contains(QLatin1String(kPrivateSinkName)));
    EXPECT_TRUE(server.waitForLevel(sink, kToneLevel));
}

// Run as a child of a test below: holds a capture on the parent's server until killed.
constexpr const char *kHolderVariable = "TONEWICK_TEST_CAPTURE_HOLDER";

class SoundServerCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::isRerunChild(kHolderVariable))
            return;
        serverHolder.emplace();
        ASSERT_TRUE(server().isRunning()) << server().log().toStdString();
        tone = server().playTone(kToneHz, kToneAmplitude);
        ASSERT_TRUE(tone && tone->state() == QProcess::Running);
        ASSERT_TRUE(server().waitForLevel(kSpeakers, kToneLevel)) << "the tone does not play";
    }
    void TearDown() override
    {
        if (tone) {
            tone->kill();
            tone->waitForFinished();
        }
    }

    std::optional<HeadlessPulseAudio> serverHolder;
    HeadlessPulseAudio &server() { return *serverHolder; }
    std::unique_ptr<QProcess> tone;
    Collected collected;
};

TEST_F(SoundServerCaptureTest, TakesTheDesktopsSoundAndGivesItBack)
{
    SoundServerCapture capture = collected.makeCapture();
    const auto started = capture.start();
    ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Started>(started))
        << std::get<SoundServerCapture::Failure>(started).step.toStdString();
    EXPECT_EQ(std::get<SoundServerCapture::Started>(started).previousDefault, kSpeakers);
    EXPECT_EQ(std::get<SoundServerCapture::Started>(started).streamsMoved, 1);
    EXPECT_EQ(server().defaultSink(), QLatin1String(kPrivateSinkName));

    EXPECT_LT(server().monitorLevel(kSpeakers), 1e-4) << "the speakers still play while captured";
    const std::vector<qint16> heard = collected.takeAfter(0.5);
    ASSERT_GE(heard.size(), 2u * 4410 * 4);
    const auto settled = std::span(heard).subspan(2 * 4410);
    EXPECT_NEAR(test::toneLevel(settled), kToneLevel, 0.01);
    EXPECT_NEAR(test::leftFrequency(settled), kToneHz, 2);

    const SoundServerCapture::Released released = capture.stop();
    EXPECT_TRUE(released.complete);
    const QList<int> statuses = released.statuses;
    EXPECT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.count(0), statuses.size()) << "a request of the release failed";
    EXPECT_TRUE(capture.stop().statuses.isEmpty()) << "a second stop had something left to do";
    EXPECT_EQ(collected.defaultChanges, 0) << "the capture's own routing counted as a device change";
    expectDesktopAsBefore(server(), kSpeakers);
}

TEST_F(SoundServerCaptureTest, ASinkTheUserChoosesMeanwhileIsReportedOnceAndStaysChosen)
{
    SoundServerCapture capture = collected.makeCapture();
    ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Started>(capture.start()));
    server().pactl({QStringLiteral("set-default-sink"), QStringLiteral("headphones")});
    for (int i = 0; i < 100 && collected.defaultChanges == 0; ++i)
        QThread::msleep(20);
    QThread::msleep(200);
    EXPECT_EQ(collected.defaultChanges, 1);
    capture.stop();
    // The streams follow the sink the user chose; the speakers stay quiet.
    expectDesktopAsBefore(server(), QStringLiteral("headphones"));
    EXPECT_LT(server().monitorLevel(kSpeakers), 1e-4);
}

TEST_F(SoundServerCaptureTest, AnotherRunsRoutingStaysWhileItLivesAndIsUndoneAfterAKillAtLaunchOrStart)
{
    if (test::isRerunChild(kHolderVariable)) {
        static SoundServerCapture capture = collected.makeCapture();
        if (std::holds_alternative<SoundServerCapture::Started>(capture.start()))
            std::printf("HOLDING\n");
        std::fflush(stdout);
        QThread::sleep(60);
        return;
    }
    enum class Next { launch, start };
    for (const Next next : {Next::launch, Next::start}) {
        SCOPED_TRACE(next == Next::launch ? "launch" : "start");
        std::unique_ptr<QProcess> holder = test::startSelf(kHolderVariable);
        QByteArray said;
        while (!said.contains("HOLDING") && holder->waitForReadyRead(10000))
            said += holder->readAll();
        if (said.contains("HOLDING")) {
            // While its process lives, the routing is that process's own.
            EXPECT_TRUE(recoverPrivateSinkRouting().isEmpty());
            SoundServerCapture second = collected.makeCapture();
            const auto refused = second.start();
            ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Failure>(refused));
            EXPECT_EQ(std::get<SoundServerCapture::Failure>(refused).step, QStringLiteral("create sink"));
            EXPECT_EQ(std::get<SoundServerCapture::Failure>(refused).code, PA_ERR_EXIST);
        }
        holder->kill(); // SIGKILL: nothing of ours runs
        holder->waitForFinished();
        ASSERT_TRUE(said.contains("HOLDING")) << said.toStdString();
        ASSERT_EQ(server().defaultSink(), QLatin1String(kPrivateSinkName));

        if (next == Next::launch) {
            EXPECT_FALSE(recoverPrivateSinkRouting().isEmpty());
        } else {
            SoundServerCapture capture = collected.makeCapture();
            const auto started = capture.start();
            ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Started>(started));
            EXPECT_EQ(std::get<SoundServerCapture::Started>(started).previousDefault, kSpeakers);
            capture.stop();
        }
        expectDesktopAsBefore(server(), kSpeakers);
        EXPECT_TRUE(recoverPrivateSinkRouting().isEmpty()) << "recovery found something to undo twice";
    }
}

// A second application plays on the headphones, the first on the speakers (the default).
// However it got there, each stream is back on its own sink afterwards and the stream memory
// names what it named before.
TEST_F(SoundServerCaptureTest, EachStreamGoesBackToItsOwnSinkAndTheStreamMemoryStaysAsItWas)
{
    const QString headphones = QStringLiteral("headphones");
    struct Case {
        const char *what;
        QString pinnedTo; // what the memory names for the headphones' application beforehand
    };
    const Case cases[] = {
        {"played on the headphones by name", QString()},
        {"sent to the headphones by the stream memory", headphones},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString other = QStringLiteral("tw-other-%1").arg(++round);
        if (!c.pinnedTo.isEmpty()) {
            PulseConnection connection("tw.test.memory");
            ASSERT_EQ(connection.connect(QStringLiteral("test")), 0);
            PulseConnection::MemoryEntry entry{QStringLiteral("sink-input-by-application-name:") + other, c.pinnedTo, false,
                                               {}, {}};
            ASSERT_EQ(connection.writeStreamMemory({entry}), 0);
        }
        const std::unique_ptr<QProcess> second = server().playTone(
            660, kToneAmplitude, 30, {c.pinnedTo.isEmpty() ? headphones : QString(), other, true});
        ASSERT_TRUE(server().waitForLevel(headphones, kToneLevel));
        const QHash<QString, QString> placed = server().sinkOfEachApplication();
        ASSERT_EQ(placed.value(other), headphones);
        const QHash<QString, QString> remembered = streamMemory();

        SoundServerCapture capture = collected.makeCapture();
        const auto started = capture.start();
        ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Started>(started));
        EXPECT_EQ(std::get<SoundServerCapture::Started>(started).streamsMoved, 2);
        EXPECT_LT(server().monitorLevel(headphones), 1e-4) << "the headphones still play while captured";
        EXPECT_TRUE(capture.stop().complete);

        EXPECT_EQ(server().sinkOfEachApplication(), placed);
        EXPECT_EQ(streamMemory(), remembered);
        EXPECT_TRUE(server().waitForLevel(headphones, kToneLevel));
        expectDesktopAsBefore(server(), kSpeakers);
        second->kill();
        second->waitForFinished();
    }
}

// A routing whose recorded owner has ended (its id may belong to another process by now), or
// one this process left behind, is removed by the next start and by the recovery at launch;
// a new routing follows.
TEST_F(SoundServerCaptureTest, ALeftoverOfAnEndedOwnerOrOfThisProcessIsRemovedAndTheStartGoesOn)
{
    QProcess stranger; // a live process of another program: the id a crashed run had
    stranger.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(stranger.waitForStarted());
    const RoutingOwner self = RoutingOwner::thisProcess();
    struct Case {
        const char *what;
        RoutingOwner owner;
        bool atLaunch; // removed by the launch's recovery, else by a start
    };
    const Case cases[] = {
        {"an id now another program's, at a start", {stranger.processId(), 1}, false},
        {"an id now another program's, at launch", {stranger.processId(), 1}, true},
        {"this process's own, at a start", self, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE((RoutingOwner{stranger.processId(), 0}.isAlive()));
        if (!(c.owner == self)) {
            EXPECT_FALSE(c.owner.isAlive()) << "an id another process has now counts as that process";
        }
        const RoutingRecord record{kSpeakers, c.owner, 0, {}, {}};
        ASSERT_FALSE(server().pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                     privateSinkArguments(record)})
                         .isEmpty())
            << server().log().toStdString();
        server().pactl({QStringLiteral("set-default-sink"), QLatin1String(kPrivateSinkName)});
        ASSERT_EQ(server().defaultSink(), QLatin1String(kPrivateSinkName));

        if (c.atLaunch) {
            EXPECT_FALSE(recoverPrivateSinkRouting().isEmpty());
            expectDesktopAsBefore(server(), kSpeakers);
            continue;
        }
        SoundServerCapture capture = collected.makeCapture();
        const auto started = capture.start();
        ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Started>(started))
            << std::get<SoundServerCapture::Failure>(started).step.toStdString() << " "
            << std::get<SoundServerCapture::Failure>(started).code;
        EXPECT_EQ(std::get<SoundServerCapture::Started>(started).previousDefault, kSpeakers);
        EXPECT_TRUE(capture.stop().complete);
        expectDesktopAsBefore(server(), kSpeakers);
    }
    stranger.kill();
    stranger.waitForFinished();
}

} // namespace
} // namespace tw
