// The live back end's capture against a real pulseaudio of the test's own: the desktop's tone
// comes out of read, the counters and the device-change action follow, the log tells start and
// release once each, and failures are CaptureError values that leave nothing behind.

#include "macaudio/CaptureError.h"
#include "macaudio/LiveForwardingBackend.h"
#include "platform/PrivateSinkRouting.h"
#include "tests/macaudio/LogLines.h"
#include "tests/macaudio/MacAudioPrinters.h"
#include "tests/support/HeadlessPulseAudio.h"
#include "tests/support/ToneAnalysis.h"

#include <QThread>

#include <pulse/def.h>

#include <gtest/gtest.h>

#include <atomic>

namespace tw {
namespace {

using test::HeadlessPulseAudio;

constexpr double kToneLevel = 0.5 / 1.41421356;

// Reads as the sender's audio thread would, a packet at a time, for seconds of real time.
std::vector<qint16> readFor(AudioCaptureSession &capture, double seconds)
{
    std::vector<qint16> heard;
    std::vector<qint16> packet(2 * 352);
    const int rounds = static_cast<int>(seconds / 0.008);
    for (int i = 0; i < rounds; ++i) {
        const int n = capture.read(packet, 352);
        heard.insert(heard.end(), packet.begin(), packet.begin() + 2 * n);
        QThread::msleep(8);
    }
    return heard;
}

TEST(SystemAudioCaptureTest, ReadsTheDesktopsSoundAndReleasesTheRoutingOnce)
{
    HeadlessPulseAudio server;
    ASSERT_TRUE(server.isRunning()) << server.log().toStdString();
    const auto tone = server.playTone(440, 0.5);
    ASSERT_TRUE(server.waitForLevel(QStringLiteral("speakers"), kToneLevel));

    test::LogLines log;
    LiveForwardingBackend backend(log.action());
    const std::shared_ptr<AudioCaptureSession> capture = backend.makeCapture();
    std::atomic<int> deviceChanges{0};
    capture->setOnOutputDeviceChanged([&deviceChanges] { ++deviceChanges; });
    capture->start();
    capture->start(); // already started: nothing more
    capture->fadeIn(0);
    EXPECT_EQ(log.all(), QStringList{QStringLiteral("capture started: 44100.0 Hz 2 ch from the monitor of "
                                                    "tonewick_airplay (default was speakers, 1 stream(s) moved), "
                                                    "local output muted while captured")});

    const std::vector<qint16> heard = readFor(*capture, 0.6);
    ASSERT_GE(heard.size(), 2u * 13000) << "too little came out of the capture";
    const auto settled = std::span(heard).subspan(2 * 4000);
    EXPECT_NEAR(test::toneLevel(settled), kToneLevel, 0.01);
    EXPECT_NEAR(test::leftFrequency(settled), 440, 2);
    const CaptureLevels levels = capture->currentLevels();
    EXPECT_EQ(levels.sampleRate, 44100);
    EXPECT_GE(levels.framesCaptured, heard.size() / 2);
    ASSERT_TRUE(levels.secondsSinceSignal.has_value());
    EXPECT_LT(*levels.secondsSinceSignal, 0.2);

    server.pactl({QStringLiteral("set-default-sink"), QStringLiteral("headphones")});
    for (int i = 0; i < 100 && deviceChanges == 0; ++i)
        QThread::msleep(20);
    EXPECT_EQ(deviceChanges, 1);

    capture->stop();
    capture->stop();
    const QStringList lines = log.all();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("capture released: [0, 0")) && !lines[1].contains(QLatin1Char('-')))
        << lines[1].toStdString();
    EXPECT_FALSE(server.sinkNames().contains(QLatin1String(kPrivateSinkName)));
}

TEST(SystemAudioCaptureTest, AFailedStartIsACaptureErrorAndLeavesNothingBehind)
{
    struct Case {
        const char *what;
        QStringList sinks;
        bool server; // false: no sound server at all
        CaptureError expected;
    };
    const Case cases[] = {
        {"no sound server", {}, false,
         CaptureError::coreAudio(QStringLiteral("connect to sound server"), PA_ERR_CONNECTIONREFUSED)},
        {"no output", {}, true, CaptureError::noOutputDevice()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<HeadlessPulseAudio> server;
        std::optional<test::ScopedEnvironment> noServer;
        if (c.server) {
            server.emplace(c.sinks);
            ASSERT_TRUE(server->isRunning());
        } else {
            noServer.emplace("PULSE_SERVER", "unix:/nonexistent/tonewick-test-socket");
        }
        test::LogLines log;
        LiveForwardingBackend backend(log.action());
        const std::shared_ptr<AudioCaptureSession> capture = backend.makeCapture();
        try {
            capture->start();
            ADD_FAILURE() << "started";
        } catch (const CaptureError &error) {
            EXPECT_EQ(error, c.expected) << error.what();
        }
        capture->stop();
        EXPECT_TRUE(log.all().isEmpty()) << "nothing was made, so nothing was released";
        if (server) {
            EXPECT_TRUE(server->sinkNames().isEmpty());
        }
    }
}

} // namespace
} // namespace tw
