// The sender's timeline against a scripted receiver: a stall shorter than the receiver's
// latency is made up by sending the missed packets back to back, a longer one jumps to the
// present; a second start only swaps the source.

#include "tests/fakes/ScriptedRTSPServer.h"
#include "macaudio/BigEndian.h"
#include "macaudio/NTPClock.h"
#include "macaudio/RAOPPackets.h"
#include "macaudio/RAOPSender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tw;
using namespace tw::test;

namespace {

// A source that holds the audio thread up once, on its tenth read, then delivers a marker
// value in every frame.
class StallingSource : public RAOPAudioSource {
public:
    StallingSource(double stallSeconds, qint16 value) : stall_(stallSeconds), value_(value) {}
    int read(std::span<qint16> buffer, int frameCount) override
    {
        // The first nine reads return at once and the tenth sleeps before filling its buffer, so
        // the packets before the stall are already out. A stall of 0 makes this a plain source of
        // one marker value.
        if (++reads_ == 10)
            std::this_thread::sleep_for(std::chrono::duration<double>(stall_));
        std::fill_n(buffer.begin(), frameCount * 2, value_);
        return frameCount;
    }

private:
    double stall_;
    qint16 value_;
    std::atomic<int> reads_{0};
};

// The arrival time is taken when the test reads the datagram, so spacing between packets is only
// meaningful while the test keeps draining the socket.
struct Packet {
    quint16 seq;
    quint32 timestamp;
    qint16 firstSample;
    std::chrono::steady_clock::time_point arrived;
};

// Skips datagrams of any other size. Each receive gets the full wait again, so seconds limits one
// wait, not the whole call.
std::optional<Packet> nextAudio(const ScriptedRTSPServer &server, double seconds)
{
    while (auto bytes = server.receive(server.audioSocket(), seconds)) {
        if (bytes->size() == kAudioPacketBytes)
            return Packet{readBigEndian16(bytes->constData() + 2), readBigEndian32(bytes->constData() + 4),
                          qint16(readBigEndian16(bytes->constData() + 12)), std::chrono::steady_clock::now()};
    }
    return std::nullopt;
}

std::shared_ptr<RAOPSender> connectedSender(const ScriptedRTSPServer &server)
{
    auto sender = std::make_shared<RAOPSender>(RAOPEndpoint{QStringLiteral("127.0.0.1"), server.port(), {}},
                                               [](const QString &) {});
    sender->connect(2.0);
    return sender;
}

} // namespace

TEST(RAOPSenderPacing, AShortStallIsMadeUpAndALongOneJumpsToThePresent)
{
    for (double stall : {0.3, 1.5}) {
        SCOPED_TRACE(stall);
        ScriptedRTSPServer server; // latency 44100 frames: 1 s
        auto sender = connectedSender(server);
        sender->start(std::make_shared<StallingSource>(stall, 7));
        std::vector<Packet> packets;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(stall + 0.6);
        // A 1.5 s stall outlasts the 0.5 s wait, so an empty result must not end the loop; only
        // the deadline does.
        while (std::chrono::steady_clock::now() < until)
            if (auto p = nextAudio(server, 0.5))
                packets.push_back(*p);
        const RAOPStats stats = sender->currentStats();
        sender->stop();

        ASSERT_GT(packets.size(), 20u);
        int jumps = 0;
        int backToBack = 0;
        for (size_t i = 1; i < packets.size(); ++i) {
            // The subtraction is done in int, so the cast is what makes the wrap from 65535 to 0
            // count as a step of 1.
            EXPECT_EQ(quint16(packets[i].seq - packets[i - 1].seq), 1) << "no packet is skipped";
            const quint32 step = packets[i].timestamp - packets[i - 1].timestamp;
            if (step != kFramesPerPacket)
                ++jumps;
            // At the normal pace packets are 352 / 44100 s, about 8 ms, apart; a gap under 2 ms
            // marks catching up.
            if (packets[i].arrived - packets[i - 1].arrived < std::chrono::milliseconds(2))
                ++backToBack;
        }
        if (stall < 1.0) {
            EXPECT_EQ(stats.catchUpSkips, 0);
            EXPECT_EQ(jumps, 0) << "the timeline goes on without a gap";
            // A 0.3 s stall misses about 0.3 * 44100 / 352 = 37 packets, which leaves room above
            // 20 for uneven delivery.
            EXPECT_GT(backToBack, 20) << "the missed packets leave at once";
        } else {
            EXPECT_EQ(stats.catchUpSkips, 1);
            EXPECT_EQ(jumps, 1) << "one jump forward to the present";
        }
    }
}

TEST(RAOPSenderPacing, ASecondStartOnlySwapsTheSource)
{
    ScriptedRTSPServer server;
    auto sender = connectedSender(server);
    sender->start(std::make_shared<StallingSource>(0, 1));
    auto before = nextAudio(server, 1.0);
    // Passes over packets that do not yet carry the first source's marker.
    while (before && before->firstSample != 1)
        before = nextAudio(server, 1.0);
    ASSERT_TRUE(before);
    sender->start(std::make_shared<StallingSource>(0, 2));
    // Starting from the last packet of the first source makes the step checks span the swap
    // itself.
    std::optional<Packet> last = before;
    std::optional<Packet> after;
    // Packets with the old marker may still come first; they must keep the same steps until marker
    // 2 shows up.
    while (auto p = nextAudio(server, 1.0)) {
        EXPECT_EQ(quint16(p->seq - last->seq), 1);
        EXPECT_EQ(p->timestamp - last->timestamp, quint32(kFramesPerPacket));
        last = p;
        if (p->firstSample == 2) {
            after = p;
            break;
        }
    }
    ASSERT_TRUE(after) << "the new source is played";
    sender->stop();
}
