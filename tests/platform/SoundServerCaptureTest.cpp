// The sound-server capture against a real pulseaudio of the test's own: a tone played with
// paplay reaches the writer instead of the speakers while the capture runs, and the desktop
// sounds as before afterwards, on every way out (stop, a sink the user chose, a killed
// process).

#include "platform/PrivateSinkRouting.h"
#include "platform/SoundServerCapture.h"
#include "tests/support/HeadlessPulseAudio.h"
#include "tests/support/RerunSelf.h"
#include "tests/support/ToneAnalysis.h"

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

using test::HeadlessPulseAudio;

constexpr double kToneHz = 440;
constexpr double kToneAmplitude = 0.5;
constexpr double kToneLevel = 0.5 / 1.41421356; // its RMS
const QString kSpeakers = QStringLiteral("speakers");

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

    const QList<int> statuses = capture.stop();
    EXPECT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.count(0), statuses.size()) << "a request of the release failed";
    EXPECT_TRUE(capture.stop().isEmpty()) << "a second stop had something left to do";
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

} // namespace
} // namespace tw
