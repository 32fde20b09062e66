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
#include <cmath>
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

// The level of a stretch recorded from a sink's monitor. A sink that plays nothing gives no
// data at all, which counts as silence.
double monitorLevel(const HeadlessPulseAudio &server, const QString &sink)
{
    const std::vector<qint16> samples = server.record(sink + QStringLiteral(".monitor"), 0.3);
    return test::leftLevel(std::span(samples).subspan(std::min<std::size_t>(samples.size(), 2 * 1000)));
}

// Waits until the sink plays the tone again (a stream takes a moment to start or move).
bool playsTheTone(const HeadlessPulseAudio &server, const QString &sink)
{
    for (int attempt = 0; attempt < 10; ++attempt)
        if (std::abs(monitorLevel(server, sink) - kToneLevel) < 0.02)
            return true;
    return false;
}

void expectDesktopAsBefore(const HeadlessPulseAudio &server, const QString &sink)
{
    EXPECT_EQ(server.defaultSink(), sink);
    EXPECT_FALSE(server.sinkNames().contains(QLatin1String(kPrivateSinkName)));
    EXPECT_TRUE(playsTheTone(server, sink));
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
        ASSERT_TRUE(playsTheTone(server(), kSpeakers)) << "the tone does not play";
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

    EXPECT_LT(monitorLevel(server(), kSpeakers), 1e-4) << "the speakers still play while captured";
    const std::vector<qint16> heard = collected.takeAfter(0.5);
    ASSERT_GE(heard.size(), 2u * 4410 * 4);
    const auto settled = std::span(heard).subspan(2 * 4410);
    EXPECT_NEAR(test::leftLevel(settled), kToneLevel, 0.01);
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
    EXPECT_LT(monitorLevel(server(), kSpeakers), 1e-4);
}

TEST_F(SoundServerCaptureTest, ARoutingLeftByAKilledProcessIsUndoneAtTheNextLaunchOrStart)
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

TEST(SoundServerCaptureFailureTest, NoServerOrNoSinkIsAClearFailure)
{
    {
        const QByteArray saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/tonewick-test-socket");
        SoundServerCapture capture({}, {});
        const auto started = capture.start();
        qputenv("PULSE_SERVER", saved);
        ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Failure>(started));
        const auto failure = std::get<SoundServerCapture::Failure>(started);
        EXPECT_EQ(failure.step, QStringLiteral("connect to sound server"));
        EXPECT_EQ(failure.code, PA_ERR_CONNECTIONREFUSED);
        EXPECT_TRUE(recoverPrivateSinkRouting().isEmpty());
    }
    HeadlessPulseAudio server(QStringList{});
    ASSERT_TRUE(server.isRunning()) << server.log().toStdString();
    SoundServerCapture capture({}, {});
    const auto started = capture.start();
    ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Failure>(started));
    EXPECT_TRUE(std::get<SoundServerCapture::Failure>(started).step.isEmpty()) << "no default sink";
    EXPECT_FALSE(capture.isRunning());
    EXPECT_FALSE(server.sinkNames().contains(QLatin1String(kPrivateSinkName)));
}

} // namespace
} // namespace tw
