// The live back end's capture against a real pulseaudio of the test's own: the desktop's tone
// comes out of read, the counters and the device-change action follow, the log tells start and
// release once each, and failures are CaptureError values that leave nothing behind. A server
// that stops answering holds up neither start nor stop and gets the desktop's sound back once
// it answers again; a server that restarts counts as a change of output.

#include "macaudio/CaptureError.h"
#include "macaudio/LiveForwardingBackend.h"
#include "platform/PrivateSinkRouting.h"
#include "tests/macaudio/LogLines.h"
#include "tests/macaudio/MacAudioPrinters.h"
#include "tests/support/Await.h"
#include "tests/support/HeadlessPulseAudio.h"
#include "tests/support/ToneAnalysis.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <pulse/def.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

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

// Reads as readFor does until the capture carries sound (a player that has just been started
// takes a moment to be heard, longer on a busy machine, bounded by what a loaded machine ever
// needs), then for seconds more; what came from then on.
std::vector<qint16> readOnceSounding(AudioCaptureSession &capture, double seconds)
{
    constexpr qint64 kLongestWaitMs = 10000;
    std::vector<qint16> packet(2 * 352);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kLongestWaitMs) {
        const int n = capture.read(packet, 352);
        if (n > 0 && test::leftLevel(std::span(packet).first(2 * std::size_t(n))) > 0.01)
            break;
        QThread::msleep(8);
    }
    return readFor(capture, seconds);
}

// A desktop playing a tone on its speakers, and the live back end that captures it.
struct PlayingDesktop {
    HeadlessPulseAudio server;
    std::unique_ptr<QProcess> tone = server.playTone(440, 0.5);
    test::LogLines log;
    LiveForwardingBackend backend{log.action()};

    bool playing() const { return server.isRunning() && server.waitForLevel(QStringLiteral("speakers"), kToneLevel); }
};

TEST(SystemAudioCaptureTest, ReadsTheDesktopsSoundAndReleasesTheRoutingOnce)
{
    PlayingDesktop desktop;
    ASSERT_TRUE(desktop.playing()) << desktop.server.log().toStdString();
    HeadlessPulseAudio &server = desktop.server;
    test::LogLines &log = desktop.log;
    const std::shared_ptr<AudioCaptureSession> capture = desktop.backend.makeCapture();
    std::atomic<int> deviceChanges{0};
    capture->setOnOutputDeviceChanged([&deviceChanges] { ++deviceChanges; });
    test::await(capture->start());
    test::await(capture->start()); // already started: nothing more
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
    ASSERT_TRUE(test::waitUntil([&log] { return log.all().size() >= 2; }));
    QThread::msleep(100);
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
            test::await(capture->start());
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

// The record that undoes the routing cannot be written, since a file stands where a folder of
// it should be: no stream is moved, the desktop plays on as before, and the sentence names the
// path and the reason.
TEST(SystemAudioCaptureTest, ARoutingRecordThatCannotBeWrittenMovesNoStream)
{
    PlayingDesktop desktop;
    ASSERT_TRUE(desktop.playing()) << desktop.server.log().toStdString();
    HeadlessPulseAudio &server = desktop.server;
    const QString state = server.stateFolder();
    struct Case {
        const char *what;
        QString blocked; // where a file stands in the way
    };
    const Case cases[] = {
        {"a file where our folder should be", state + QStringLiteral("/tonewick")},
        {"a file where the state folder should be", state},
    };
    const QHash<QString, QString> placed = server.sinkOfEachApplication();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(state).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.blocked).path()));
        QFile blocker(c.blocked);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        const std::shared_ptr<AudioCaptureSession> capture = desktop.backend.makeCapture();
        try {
            test::await(capture->start());
            ADD_FAILURE() << "started";
        } catch (const CaptureError &error) {
            EXPECT_EQ(error.errorDescription(),
                      QStringLiteral("Tonewick could not save what puts the desktop's sound back in place (%1: Not a "
                                     "directory), so it left every sound where it plays. No computer audio was sent.")
                          .arg(c.blocked));
        }
        capture->stop();
        EXPECT_EQ(server.defaultSink(), QStringLiteral("speakers"));
        EXPECT_FALSE(server.sinkNames().contains(QLatin1String(kPrivateSinkName)));
        EXPECT_EQ(server.sinkOfEachApplication(), placed);
        EXPECT_TRUE(server.waitForLevel(QStringLiteral("speakers"), kToneLevel));
        EXPECT_TRUE(desktop.log.all().isEmpty()) << desktop.log.all().join(u'\n').toStdString();
    }
    QFile::remove(state);
}

// The server stops answering (SIGSTOP) just before a stop and answers again a moment later.
// Neither the stop nor a start meanwhile holds up the thread that asks (the window's); the
// desktop's sound comes back to the speakers with no further stop, and the start goes on.
TEST(SystemAudioCaptureTest, AServerThatStopsAnsweringHoldsUpNothingAndGetsTheSoundBackOnceItAnswers)
{
    struct Case {
        const char *what;
        bool startMeanwhile;
    };
    const Case cases[] = {{"stop alone", false}, {"stop, then a new start", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlayingDesktop desktop;
        ASSERT_TRUE(desktop.playing()) << desktop.server.log().toStdString();
        HeadlessPulseAudio &server = desktop.server;
        const std::shared_ptr<AudioCaptureSession> capture = desktop.backend.makeCapture();
        test::await(capture->start());
        ASSERT_EQ(server.defaultSink(), QLatin1String(kPrivateSinkName));

        server.pause();
        QElapsedTimer asked;
        asked.start();
        capture->stop();
        const std::shared_ptr<AudioCaptureSession> next = desktop.backend.makeCapture();
        std::optional<QCoro::Task<void>> starting;
        if (c.startMeanwhile)
            starting.emplace(next->start());
        EXPECT_LT(asked.elapsed(), 500) << "the asking thread waited for the server";
        QThread::msleep(1000);
        server.resume();

        if (starting) {
            EXPECT_NO_THROW(test::await(std::move(*starting)));
            EXPECT_EQ(server.defaultSink(), QLatin1String(kPrivateSinkName));
            next->stop();
        }
        const auto desktopBack = [&server] {
            return server.defaultSink() == QLatin1String("speakers")
                && !server.sinkNames().contains(QLatin1String(kPrivateSinkName));
        };
        EXPECT_TRUE(test::waitUntil(desktopBack, std::chrono::seconds(15)))
            << desktop.log.all().join(u'\n').toStdString();
        EXPECT_TRUE(server.waitForLevel(QStringLiteral("speakers"), kToneLevel));
        QThread::msleep(200); // the last log line of the queue
    }
}

// The sound server restarts while the desktop is captured: the capture reports it as it would
// a change of output, and a new capture started right away waits for the server to be back.
TEST(SystemAudioCaptureTest, ASoundServerRestartCountsAsAChangeOfOutputAndTheNextCaptureWaitsForIt)
{
    HeadlessPulseAudio server;
    ASSERT_TRUE(server.isRunning()) << server.log().toStdString();
    test::LogLines log;
    LiveForwardingBackend backend(log.action());
    const std::shared_ptr<AudioCaptureSession> capture = backend.makeCapture();
    std::atomic<int> changes{0};
    capture->setOnOutputDeviceChanged([&changes] { ++changes; });
    test::await(capture->start());

    server.stopServer();
    ASSERT_TRUE(test::waitUntil([&changes] { return changes > 0; }));
    capture->stop();
    const std::shared_ptr<AudioCaptureSession> next = backend.makeCapture();
    QCoro::Task<void> starting = next->start();
    QThread::msleep(700);
    ASSERT_TRUE(server.startServer()) << server.log().toStdString();
    EXPECT_NO_THROW(test::await(std::move(starting)));
    EXPECT_EQ(changes, 1);

    const auto tone = server.playTone(440, 0.5);
    next->fadeIn(0);
    const std::vector<qint16> heard = readOnceSounding(*next, 0.6);
    ASSERT_GE(heard.size(), 2u * 8000);
    EXPECT_NEAR(test::toneLevel(std::span(heard).subspan(2 * 4000)), kToneLevel, 0.01);
    EXPECT_LT(server.monitorLevel(QStringLiteral("speakers")), 1e-4) << "the speakers play while captured";
    next->stop();
    EXPECT_TRUE(test::waitUntil(
        [&server] { return !server.sinkNames().contains(QLatin1String(kPrivateSinkName)); }, std::chrono::seconds(10)));
    EXPECT_EQ(server.defaultSink(), QStringLiteral("speakers"));
    QThread::msleep(200); // the last log line of the queue
}

} // namespace
} // namespace tw
