// The AirPlay sender against a real receiver: shairport-sync in the AirPlay rig (a network
// namespace of its own). Audio must come out bit for bit, also when packets are lost on the
// way; a busy receiver refuses; a takeover ends the session; stop leaves nothing behind.

#include "tests/macaudio/PcmMatch.h"
#include "tests/macaudio/ProcessResources.h"
#include "tests/support/AirPlayRig.h"
#include "tests/tools/raop-send/BufferSource.h"
#include "macaudio/RAOPSender.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using namespace tw;
using namespace tw::test;

namespace {

// Two seconds at 44100 frames a second: 88200 frames.
constexpr int kToneFrames = 44100 * 2;

// GTEST_SKIP returns from the function it stands in, so this belongs in the test body itself,
// ahead of any step that needs the rig.
#define SKIP_OUTSIDE_THE_RIG()                                                                                         \
    if (!insideAirPlayRig())                                                                                           \
    GTEST_SKIP() << "runs inside the AirPlay rig"

RAOPEndpoint rigEndpoint()
{
    return {qEnvironmentVariable("TW_RIG_HOST"), quint16(qEnvironmentVariable("TW_RIG_PORT").toUInt()),
            qEnvironmentVariable("TW_RIG_NAME")};
}

std::shared_ptr<RAOPSender> makeSender()
{
    return std::make_shared<RAOPSender>(rigEndpoint(), [](const QString &line) {
        std::fprintf(stderr, "sender: %s\n", qPrintable(line));
    });
}

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// What one session of the tone left at the receiver, and the sender's counters.
struct ToneSession {
    // Empty if the whole tone was not found in the capture before playTone's deadline.
    std::optional<ToneMatch> match;
    RAOPStats stats;
    QString receiverLog;
};

// Starts a session without a source, swaps the tone in, waits until it has been consumed, then
// polls the receiver's capture file until the tone is found there.
ToneSession playTone()
{
    const QString capture = qEnvironmentVariable("TW_RIG_CAPTURE");
    const QString log = qEnvironmentVariable("TW_RIG_LOG");
    // Both files may already hold output of earlier sessions; the sizes taken here limit the later
    // reads to what this session adds.
    const qint64 captureStart = fileSize(capture);
    const qint64 logStart = fileSize(log);
    const std::vector<qint16> tone = testTone(kToneFrames);
    auto source = std::make_shared<tools::BufferSource>(tone);

    auto sender = makeSender();
    sender->connect(5.0);
    sender->start(nullptr);
    sleepFor(0.3);
    sender->replaceSource(source);
    while (!source->finished())
        sleepFor(0.01);
    // Finished means that the sender has taken the last frame, not that it has been heard. The
    // session therefore stays open without a source while the receiver plays out its buffer;
    // stop() comes after the search.
    sender->replaceSource(nullptr);

    // The receiver plays it about its latency later.
    ToneSession session;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!session.match && std::chrono::steady_clock::now() < deadline) {
        sleepFor(0.1);
        // Each pass reads again from captureStart, since an earlier pass may have seen just part
        // of the tone.
        session.match = matchTone(samplesOf(fileTail(capture, captureStart)), tone);
    }
    sender->stop();
    session.stats = sender->currentStats();
    session.receiverLog = QString::fromUtf8(fileTail(log, logStart));
    return session;
}

// Gives the program's exit code, or -1 if it crashed; its output goes to the test's own.
int run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, args);
    process.waitForFinished();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

TEST(AirPlayRig, SessionsAgainstShairportSync)
{
    runInsideAirPlayRig({}, QStringLiteral("AirPlayRigInside.*"));
}

TEST(AirPlayRig, TakeoverAgainstShairportSync)
{
    // Needs a run of its own: this receiver gives way to a second sender, while the busy test
    // expects a refusal. The filter AirPlayRigInside.* does not match this suite's name, so the
    // two never mix.
    runInsideAirPlayRig({QStringLiteral("--interrupt")}, QStringLiteral("AirPlayRigTakeoverInside.*"));
}

TEST(AirPlayRigInside, ToneComesOutBitExact)
{
    SKIP_OUTSIDE_THE_RIG();
    const ToneSession session = playTone();
    ASSERT_TRUE(session.match) << "the tone never came out whole";
    EXPECT_EQ(session.match->mismatchedFrames, 0);
    // A bit-exact tone could also come from repaired losses, so the counters and the log must show
    // that there was nothing to repair.
    EXPECT_EQ(session.stats.resendRequests, 0);
    EXPECT_EQ(session.stats.catchUpSkips, 0);
    EXPECT_FALSE(session.receiverLog.contains(QStringLiteral(" is missing"))) << session.receiverLog.toStdString();
}

TEST(AirPlayRigInside, LostPacketsAreResentAndTheToneStaysBitExact)
{
    SKIP_OUTSIDE_THE_RIG();
    // Every 97th audio packet is lost on its way in (an output-hook drop would fail sendto).
    ASSERT_EQ(run(QStringLiteral("nft"), {"add", "table", "inet", "tw_rig"}), 0);
    ASSERT_EQ(run(QStringLiteral("nft"), {"add", "chain", "inet", "tw_rig", "input",
                                         "{ type filter hook input priority 0; }"}),
              0);
    // The counter runs from 0 to 96 over datagrams of this length and drops the one that draws 50.
    // At 352 frames a packet, the 88200 frames make about 250 packets, so at least two losses fall
    // within the tone.
    ASSERT_EQ(run(QStringLiteral("nft"), {"add", "rule", "inet", "tw_rig", "input", "udp", "length", "1428", "numgen",
                                         "inc", "mod", "97", "==", "50", "drop"}),
              0);
    const ToneSession session = playTone();
    // Removed before the assertions, because a failing ASSERT returns at once and would leave the
    // rule dropping packets in later tests.
    run(QStringLiteral("nft"), {"delete", "table", "inet", "tw_rig"});

    ASSERT_TRUE(session.match) << "the tone never came out whole";
    EXPECT_EQ(session.match->mismatchedFrames, 0);
    EXPECT_GT(session.stats.resendRequests, 0);
    // One request can ask for several consecutive packets, so the resent ones may outnumber the
    // requests.
    EXPECT_GE(session.stats.retransmitted, session.stats.resendRequests);
    EXPECT_TRUE(session.receiverLog.contains(QStringLiteral(" is missing")));
}

TEST(AirPlayRigInside, ASecondSenderFindsTheReceiverBusy)
{
    SKIP_OUTSIDE_THE_RIG();
    auto first = makeSender();
    std::atomic<int> ended{0};
    first->setOnEnded([&](const RAOPError &) { ++ended; });
    first->connect(5.0);
    first->start(nullptr);
    sleepFor(0.3);

    auto second = makeSender();
    try {
        second->connect(5.0);
        ADD_FAILURE() << "the second sender got in";
    } catch (const RAOPError &error) {
        EXPECT_EQ(error, RAOPError::refused(QStringLiteral("ANNOUNCE"), 453));
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("The receiver is busy with another AirPlay source (ANNOUNCE 453)."));
    }
    // Leaves time for a late ending of the first session to reach the callback before the count is
    // checked.
    sleepFor(0.5);
    EXPECT_EQ(ended, 0);
    first->stop();
}

TEST(AirPlayRigInside, StopSendsTeardownLeavesNothingAndFreesTheReceiver)
{
    SKIP_OUTSIDE_THE_RIG();
    const QString pcap = qEnvironmentVariable("TW_RIG_DIR") + QStringLiteral("/rtsp.pcap");
    QProcess tcpdump;
    tcpdump.setProcessChannelMode(QProcess::MergedChannels);
    // tcpdump announces on stderr that it is listening; with the channels merged, that line is
    // what the wait below sees, so capturing has begun before the sender connects. -U writes each
    // packet to the file as it arrives.
    tcpdump.start(QStringLiteral("tcpdump"), {"--immediate-mode", "-i", "lo", "-U", "-n", "-w", pcap, "tcp", "port", qEnvironmentVariable("TW_RIG_PORT")});
    ASSERT_TRUE(tcpdump.waitForReadyRead(5000)) << "tcpdump did not start";

    // Taken after tcpdump has started, so that the pipes to it belong to the baseline, and before
    // the sender exists.
    const ResourceCounts before;
    auto sender = makeSender();
    std::atomic<int> ended{0};
    sender->setOnEnded([&](const RAOPError &) { ++ended; });
    sender->connect(5.0);
    sender->start(nullptr);
    sleepFor(0.5);
    sender->stop();
    // Destroyed before the comparison, so that anything the object holds until its end is released
    // too.
    sender.reset();
    EXPECT_TRUE(before.restored()) << "descriptors or threads left behind";
    EXPECT_EQ(ended, 0);

    // Lets the last packets reach the file before tcpdump is told to quit.
    sleepFor(0.2);
    tcpdump.terminate();
    tcpdump.waitForFinished();
    QProcess reader;
    reader.start(QStringLiteral("tcpdump"), {"-r", pcap, "-A", "-n"});
    reader.waitForFinished();
    EXPECT_TRUE(reader.readAllStandardOutput().contains("TEARDOWN rtsp://")) << "no TEARDOWN in the capture";

    // The receiver takes the next session at once.
    auto next = makeSender();
    // Were the old session still held, this would throw the busy refusal that a second sender
    // gets.
    EXPECT_NO_THROW(next->connect(5.0));
    next->stop();
}

TEST(AirPlayRigTakeoverInside, ANewSenderEndsTheFirstSession)
{
    SKIP_OUTSIDE_THE_RIG();
    auto first = makeSender();
    std::mutex mutex;
    std::vector<RAOPError> endings;
    std::promise<void> endedOnce;
    first->setOnEnded([&](const RAOPError &error) {
        std::lock_guard guard(mutex);
        endings.push_back(error);
        // Setting a promise twice throws, so just the first ending does it; further ones still
        // land in the list and fail the size check below.
        if (endings.size() == 1)
            endedOnce.set_value();
    });
    first->connect(5.0);
    first->start(nullptr);
    sleepFor(0.5);

    auto second = makeSender();
    second->connect(5.0);
    second->start(nullptr);
    const auto taken = std::chrono::steady_clock::now();
    // The wait is longer than the 2 s allowed: an ending after 2.5 s still gets here and fails
    // with its measured time, while none within 3 s aborts the test.
    ASSERT_EQ(endedOnce.get_future().wait_for(std::chrono::seconds(3)), std::future_status::ready);
    const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - taken).count();
    EXPECT_LT(after, 2.0);
    // Time for a surplus ending to show up; stopping the already ended first sender must not add
    // one either.
    sleepFor(0.5);
    first->stop();
    second->stop();
    std::lock_guard guard(mutex);
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings.front(), RAOPError::closedByReceiver());
    EXPECT_EQ(endings.front().errorDescription(),
              QStringLiteral("The receiver ended the AirPlay session (another source may have taken over)."));
}
