// Sending the desktop's sound end to end, as Tonewick does, with `raop-send --live`: inside the
// AirPlay rig (a real shairport-sync, found over mDNS) beside a headless pulseaudio playing a
// tone with paplay. The tone reaches the receiver after a 1.5 s fade-in while the speakers are
// silent, and the desktop sounds as before afterwards, also after the sender was killed.

#include "platform/PrivateSinkRouting.h"
#include "tests/macaudio/PcmMatch.h"
#include "tests/support/AirPlayRig.h"
#include "tests/support/HeadlessPulseAudio.h"
#include "tests/support/ToneAnalysis.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace tw {
namespace {

using test::HeadlessPulseAudio;

constexpr double kToneHz = 440;
constexpr double kToneLevel = 0.5 / 1.41421356;
constexpr int kRate = 44100;
const QString kSpeakers = QStringLiteral("speakers");

std::unique_ptr<QProcess> startLive(double seconds)
{
    auto process = std::make_unique<QProcess>();
    process->setReadChannel(QProcess::StandardError); // its log
    process->start(QStringLiteral(TONEWICK_BIN_DIR "/raop-send"),
                   {QStringLiteral("--live"), qEnvironmentVariable("TW_RIG_HOST"), QStringLiteral("--name"),
                    qEnvironmentVariable("TW_RIG_NAME"), QStringLiteral("--seconds"), QString::number(seconds)});
    process->waitForStarted(5000);
    return process;
}

// Waits until the sender logs that the capture runs; what it logged so far.
QByteArray waitUntilCapturing(QProcess &sender)
{
    QByteArray said;
    while (!said.contains("capture started") && sender.waitForReadyRead(15000))
        said += sender.readAllStandardError();
    return said;
}

void expectDesktopAsBefore(const HeadlessPulseAudio &server)
{
    EXPECT_EQ(server.defaultSink(), kSpeakers);
    EXPECT_FALSE(server.sinkNames().contains(QLatin1String(kPrivateSinkName)));
    EXPECT_TRUE(server.waitForLevel(kSpeakers, kToneLevel)) << "the speakers do not play the tone again";
}

// Where the sent sound begins in what the receiver played (its own silence is dithered).
std::size_t firstSound(const std::vector<qint16> &played)
{
    const auto loud = std::find_if(played.begin(), played.end(), [](qint16 s) { return std::abs(s) > 64; });
    return std::size_t(loud - played.begin()) / 2;
}

// The highest left sample of each tenth of a second from frame `from` on, as a fraction of
// full scale.
std::vector<double> peaksPerTenth(const std::vector<qint16> &played, std::size_t from, int tenths)
{
    std::vector<double> peaks;
    for (int t = 0; t < tenths; ++t) {
        int peak = 0;
        for (std::size_t i = from + std::size_t(t) * kRate / 10; i < from + std::size_t(t + 1) * kRate / 10; ++i)
            peak = std::max(peak, std::abs(int(played.at(2 * i))));
        peaks.push_back(peak / 32768.0);
    }
    return peaks;
}

TEST(LiveSending, TheDesktopsToneReachesTheReceiver)
{
    test::runInsideAirPlayRig({QStringLiteral("--interrupt")}, QStringLiteral("LiveSendingInside.*"));
}

// A desktop playing a tone on its speakers, beside the rig's receiver.
class LiveSendingInside : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::insideAirPlayRig())
            GTEST_SKIP() << "runs inside the AirPlay rig";
        server.emplace();
        ASSERT_TRUE(server->isRunning()) << server->log().toStdString();
        tone = server->playTone(kToneHz, 0.5, 60);
        ASSERT_TRUE(server->waitForLevel(kSpeakers, kToneLevel));
    }
    std::optional<HeadlessPulseAudio> server;
    std::unique_ptr<QProcess> tone;
};

TEST_F(LiveSendingInside, TheToneFadesInAtTheReceiverWhileTheSpeakersAreSilent)
{
    const QString capture = qEnvironmentVariable("TW_RIG_CAPTURE");
    const qint64 before = test::fileSize(capture);

    const auto sender = startLive(5);
    const QByteArray said = waitUntilCapturing(*sender);
    ASSERT_TRUE(said.contains("capture started")) << said.toStdString();
    EXPECT_LT(server->monitorLevel(kSpeakers), 1e-4) << "the speakers play while the desktop is sent";
    ASSERT_TRUE(sender->waitForFinished(15000));
    EXPECT_EQ(sender->exitCode(), 0) << sender->readAllStandardError().toStdString();
    const QJsonObject report = QJsonDocument::fromJson(sender->readAllStandardOutput()).object();
    EXPECT_EQ(report.value(QStringLiteral("sampleRate")).toDouble(), 44100);
    EXPECT_GT(report.value(QStringLiteral("framesCaptured")).toDouble(), 3 * kRate);
    EXPECT_GT(report.value(QStringLiteral("packetsSent")).toDouble(), 3 * kRate / 352);
    expectDesktopAsBefore(*server);

    // The receiver played silence, then the tone rising linearly to full over 1.5 s. A busy
    // machine may drop a moment of sound, which only delays the rise: no tenth of a second is
    // ever louder than the ramp allows, and the rise ends in full sound.
    const std::vector<qint16> played = test::samplesOf(test::fileTail(capture, before));
    const std::size_t start = firstSound(played);
    ASSERT_GT(played.size() / 2, start + std::size_t(3.2 * kRate)) << "too little of the tone arrived";
    const std::vector<double> peaks = peaksPerTenth(played, start, 25);
    for (int t = 0; t < 25; ++t)
        EXPECT_LE(peaks[std::size_t(t)], std::min(0.5, 0.5 * (t + 1) / 15.0) + 0.03) << "at " << t / 10.0 << " s";
    const auto loud = std::find_if(peaks.begin(), peaks.end(), [](double peak) { return peak > 0.48; });
    ASSERT_NE(loud, peaks.end()) << "the fade-in did not reach full sound within 2.5 s";
    EXPECT_GE(loud - peaks.begin(), 13) << "full sound before 1.4 s";
    const auto full = std::span(played).subspan(2 * (start + std::size_t(2.5 * kRate)), 2 * std::size_t(0.7 * kRate));
    EXPECT_NEAR(test::toneLevel(full), kToneLevel, 0.01);
    EXPECT_NEAR(test::leftFrequency(full), kToneHz, 2);
}

TEST_F(LiveSendingInside, AKilledSenderLeavesNothingOnceTheNextStarts)
{
    const auto killed = startLive(30);
    const QByteArray said = waitUntilCapturing(*killed);
    killed->kill(); // SIGKILL: the routing stays behind
    killed->waitForFinished();
    ASSERT_TRUE(said.contains("capture started")) << said.toStdString();
    EXPECT_EQ(server->defaultSink(), QLatin1String(kPrivateSinkName));

    // The next sender takes the receiver over and the sound routing with it, and undoes both.
    const auto next = startLive(1);
    ASSERT_TRUE(next->waitForFinished(20000));
    EXPECT_EQ(next->exitCode(), 0) << next->readAllStandardError().toStdString();
    expectDesktopAsBefore(*server);
}

} // namespace
} // namespace tw
