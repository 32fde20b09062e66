// The AirPlay sender against a scripted receiver on loopback: the handshake's requests, every
// refusal and misbehaviour with its error and full clean-up, streaming, resends, timing
// answers, foreign datagrams, the end of a session and stop.

#include "tests/macaudio/ProcessResources.h"
#include "tests/fakes/ScriptedRTSPServer.h"
#include "macaudio/BigEndian.h"
#include "macaudio/RAOPPackets.h"
#include "macaudio/RAOPSender.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <mutex>
#include <unistd.h>

using namespace tw;
using namespace tw::test;

namespace {

using Kind = ScriptedReply::Kind;

struct Harness {
    explicit Harness(std::map<QString, ScriptedReply> script = {})
        : server(std::move(script)),
          sender(std::make_shared<RAOPSender>(RAOPEndpoint{QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("Den")},
                                              [this](const QString &line) {
                                                  std::lock_guard guard(logMutex);
                                                  log << line;
                                              }))
    {
    }
    QStringList logLines()
    {
        std::lock_guard guard(logMutex);
        return log;
    }
    QStringList methods() const
    {
        QStringList out;
        for (const ReceivedRequest &r : server.requests())
            out << r.method;
        return out;
    }

    ScriptedRTSPServer server;
    std::mutex logMutex;
    QStringList log;
    std::shared_ptr<RAOPSender> sender;
};

RAOPError connectError(Harness &h)
{
    try {
        h.sender->connect(2.0);
    } catch (const RAOPError &error) {
        return error;
    }
    ADD_FAILURE() << "connect succeeded";
    return RAOPError::network({});
}

// A source that hands out a ramp, count frames at a time (or a fixed bad count).
class RampSource : public RAOPAudioSource {
public:
    explicit RampSource(int count) : count_(count) {}
    int read(std::span<qint16> buffer, int frameCount) override
    {
        const int n = std::clamp(count_, 0, frameCount);
        for (int i = 0; i < n * 2; ++i)
            buffer[size_t(i)] = qint16(1000 + i);
        return count_;
    }

private:
    int count_;
};

QByteArray audioPacket(Harness &h)
{
    for (;;) {
        const auto packet = h.server.receive(h.server.audioSocket(), 2.0);
        if (!packet)
            return {};
        if (packet->size() == kAudioPacketBytes)
            return *packet;
    }
}

QByteArray timingRequest()
{
    return QByteArray::fromHex("80d20007") + QByteArray(20, '\0') + QByteArray::fromHex("0102030405060708");
}

QByteArray resendRequest(quint16 first, quint16 count)
{
    QByteArray r = QByteArray::fromHex("80d50001");
    appendBigEndian16(r, first);
    appendBigEndian16(r, count);
    return r;
}

// Waits up to seconds for the sender's counters to satisfy done.
template <typename Done>
RAOPStats statsOnceThey(RAOPSender &sender, double seconds, Done done)
{
    QElapsedTimer waited;
    waited.start();
    RAOPStats stats = sender.currentStats();
    while (!done(stats) && waited.elapsed() < qint64(seconds * 1000)) {
        usleep(10000);
        stats = sender.currentStats();
    }
    return stats;
}

// A port the sender offered in its SETUP request's Transport.
quint16 offeredPort(const ScriptedRTSPServer &server, const char *key)
{
    for (const ReceivedRequest &r : server.requests())
        if (r.method == QLatin1String("SETUP"))
            return quint16(r.headers.at(QStringLiteral("transport"))
                               .section(QLatin1String(key) + QLatin1Char('='), 1)
                               .section(QLatin1Char(';'), 0, 0)
                               .toUInt());
    return 0;
}

} // namespace

TEST(RAOPSenderScripted, RefusalsAndMisbehaviourEachEndTheHandshakeCleanly)
{
    const auto protocol = [](const char *m) { return RAOPError::protocolError(QString::fromLatin1(m)); };
    const struct Case {
        const char *name;
        std::map<QString, ScriptedReply> script;
        RAOPError error;
        bool teardown; // a request went out before the failure
    } cases[] = {
        {"OPTIONS 403", {{"OPTIONS", {Kind::reply, 403, {}}}}, RAOPError::refused("OPTIONS", 403), true},
        {"ANNOUNCE 453", {{"ANNOUNCE", {Kind::reply, 453, {}}}}, RAOPError::refused("ANNOUNCE", 453), true},
        {"SETUP 500", {{"SETUP", {Kind::reply, 500, {}}}}, RAOPError::refused("SETUP", 500), true},
        {"RECORD 404", {{"RECORD", {Kind::reply, 404, {}}}}, RAOPError::refused("RECORD", 404), true},
        {"no Transport", {{"SETUP", {Kind::reply, 200, {{"Transport", ""}}}}}, protocol("SETUP without server/control ports"), true},
        {"no control port", {{"SETUP", {Kind::reply, 200, {{"Transport", "RTP/AVP/UDP;server_port=6000"}}}}},
         protocol("SETUP without server/control ports"), true},
        {"server port 0", {{"SETUP", {Kind::reply, 200, {{"Transport", "server_port=0;control_port=6001"}}}}},
         protocol("SETUP without server/control ports"), true},
        {"no Session", {{"SETUP", {Kind::reply, 200, {{"Session", ""}}}}}, protocol("SETUP without Session"), true},
        {"closed at ANNOUNCE", {{"ANNOUNCE", {Kind::close, 0, {}}}}, RAOPError::closedByReceiver(), false},
        {"oversized OPTIONS reply", {{"OPTIONS", {Kind::oversized, 0, {}}}}, protocol("oversized RTSP reply"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.script);
        const ResourceCounts before;
        EXPECT_EQ(connectError(h), c.error);
        EXPECT_EQ(h.server.waitForRequest(QStringLiteral("TEARDOWN"), c.teardown ? 2.0 : 0.2), c.teardown);
        EXPECT_TRUE(before.restored()) << "descriptors or threads left behind";
        // The TEARDOWN's own outcome is logged, not what was left of the failed reply.
        if (c.teardown) {
            EXPECT_FALSE(h.logLines().contains(QStringLiteral("TEARDOWN not confirmed: ") + c.error.errorDescription()));
        }
    }
}

TEST(RAOPSenderScripted, GarbageAndSilenceTimeOutNamingTheStep)
{
    // Both wait out the reply time-out, so they run side by side.
    Harness garbage({{"OPTIONS", {Kind::garbage, 0, {}}}});
    Harness silence({{"SETUP", {Kind::silence, 0, {}}}, {"TEARDOWN", {Kind::silence, 0, {}}}});
    auto first = std::async(std::launch::async, [&] { return connectError(garbage); });
    auto second = std::async(std::launch::async, [&] { return connectError(silence); });
    EXPECT_EQ(first.get(), RAOPError::timeout(QStringLiteral("OPTIONS")));
    EXPECT_EQ(second.get(), RAOPError::timeout(QStringLiteral("SETUP")));
    // The TEARDOWN after a silent SETUP is not answered either: logged, not thrown.
    EXPECT_TRUE(silence.logLines().contains(QStringLiteral("TEARDOWN not confirmed: The receiver did not answer TEARDOWN in time.")));
}

TEST(RAOPSenderScripted, HostNameIsRefusedWithoutASocket)
{
    const ResourceCounts before;
    RAOPSender sender({QStringLiteral("den.local"), 7000, {}}, [](const QString &) {});
    try {
        sender.connect(1.0);
        ADD_FAILURE() << "connected";
    } catch (const RAOPError &error) {
        EXPECT_EQ(error, RAOPError::network(QStringLiteral("bad address den.local")));
    }
    EXPECT_EQ(openDescriptors(), before.descriptors);
}

TEST(RAOPSenderScripted, HandshakeRequestsAndSessionHeaders)
{
    Harness h({{"RECORD", {Kind::reply, 200, {{"Audio-Latency", " 88200 "}}}},
               {"POST", {Kind::reply, 404, {}}}});
    h.sender->connect(2.0);
    EXPECT_EQ(h.methods(), (QStringList{"OPTIONS", "POST", "ANNOUNCE", "SETUP", "RECORD"}));
    EXPECT_DOUBLE_EQ(h.sender->playbackLatency(), 2.25);
    EXPECT_TRUE(h.logLines().last().endsWith(QStringLiteral("latency=2250 ms")));

    const QList<ReceivedRequest> requests = h.server.requests();
    for (int i = 0; i < requests.size(); ++i) {
        const auto &headers = requests[i].headers;
        EXPECT_EQ(headers.at("cseq"), QString::number(i + 1));
        EXPECT_EQ(headers.at("user-agent"), QStringLiteral("iTunes/7.6.2 (Windows; N;)"));
        EXPECT_EQ(headers.at("client-instance").size(), 16);
        EXPECT_EQ(headers.count("session"), i == 4 ? 1u : 0u) << requests[i].method.toStdString();
    }
    EXPECT_EQ(requests[1].body.size(), 33);
    EXPECT_EQ(requests[1].body[0], '\x01');
    const QString url = requests[2].uri;
    EXPECT_TRUE(url.startsWith(QStringLiteral("rtsp://127.0.0.1/")) && url.size() == 27) << url.toStdString();
    EXPECT_TRUE(requests[2].body.contains("a=rtpmap:96 L16/44100/2\r\n"));
    EXPECT_EQ(requests[4].headers.at("session"), QStringLiteral("1A2B3C"));
    EXPECT_TRUE(requests[4].headers.at("rtp-info").startsWith(
        QStringLiteral("seq=%1;rtptime=").arg(h.sender->firstSequenceNumber())));

    h.sender->stop();
    ASSERT_TRUE(h.server.waitForRequest(QStringLiteral("TEARDOWN"), 2.0));
    const ReceivedRequest teardown = h.server.requests().last();
    EXPECT_EQ(teardown.headers.at("cseq"), QStringLiteral("6"));
    EXPECT_EQ(teardown.headers.at("session"), QStringLiteral("1A2B3C"));
}

TEST(RAOPSenderScripted, StreamingSyncsPaddingAndStop)
{
    Harness h;
    const ResourceCounts before;
    std::atomic<int> ended{0};
    h.sender->setOnEnded([&](const RAOPError &) { ++ended; });
    h.sender->connect(2.0);
    const quint16 firstSeq = h.sender->firstSequenceNumber();
    EXPECT_FALSE(h.server.receive(h.server.audioSocket(), 0.1)) << "audio before start";

    h.sender->start(nullptr);
    const auto sync = h.server.receive(h.server.controlSocket(), 1.0);
    ASSERT_TRUE(sync);
    EXPECT_EQ(quint8(sync->at(0)), 0x90);
    QByteArray packet = audioPacket(h);
    ASSERT_EQ(packet.size(), kAudioPacketBytes);
    EXPECT_EQ(quint8(packet[1]), 0xE0);
    EXPECT_EQ(readBigEndian16(packet.constData() + 2), firstSeq);
    EXPECT_EQ(packet.mid(12), QByteArray(kFramesPerPacket * 4, '\0'));
    quint32 previousTS = readBigEndian32(packet.constData() + 4);

    // A short source: its frames, then zeros, counted as padding; bad counts are clamped.
    for (int count : {100, 1000, -5}) {
        SCOPED_TRACE(count);
        const int frames = std::clamp(count, 0, kFramesPerPacket);
        h.sender->replaceSource(std::make_shared<RampSource>(count));
        auto isFromThisSource = [&](const QByteArray &p) {
            const bool last = readBigEndian16(p.constData() + 12 + (kFramesPerPacket - 1) * 4) != 0;
            const bool firstFrame = readBigEndian16(p.constData() + 12) == 1000;
            return frames == kFramesPerPacket ? last : frames == 0 ? !firstFrame : firstFrame && !last;
        };
        // Packets of the previous source still queued come first (many, on a loaded machine).
        QElapsedTimer waited;
        waited.start();
        QByteArray p = audioPacket(h);
        while (p.size() == kAudioPacketBytes && !isFromThisSource(p) && waited.elapsed() < 3000)
            p = audioPacket(h);
        ASSERT_EQ(p.size(), kAudioPacketBytes);
        ASSERT_TRUE(isFromThisSource(p));
        EXPECT_EQ(quint8(p[1]), 0x60);
        EXPECT_EQ(p.mid(12 + frames * 4), QByteArray((kFramesPerPacket - frames) * 4, '\0'));
        const RAOPStats a = h.sender->currentStats();
        for (int i = 0; i < 3; ++i)
            audioPacket(h);
        const RAOPStats b = h.sender->currentStats();
        EXPECT_EQ(b.silentFramesPadded - a.silentFramesPadded, (b.packetsSent - a.packetsSent) * (kFramesPerPacket - frames));
    }
    h.sender->replaceSource(nullptr);
    // The timeline goes on in steps of 352 frames.
    packet = audioPacket(h);
    const quint32 ts = readBigEndian32(packet.constData() + 4);
    EXPECT_EQ((ts - previousTS) % kFramesPerPacket, 0u);

    // A periodic sync about a second after start.
    std::optional<QByteArray> periodic;
    for (int i = 0; i < 30 && !(periodic && quint8(periodic->at(0)) == 0x80); ++i)
        periodic = h.server.receive(h.server.controlSocket(), 0.1);
    ASSERT_TRUE(periodic);
    EXPECT_EQ(quint8(periodic->at(0)), 0x80);

    const RAOPStats stats = h.sender->currentStats();
    EXPECT_GE(stats.packetsSent, 100);
    EXPECT_GE(stats.syncsSent, 2);
    EXPECT_EQ(stats.latencyFrames, 44100u);
    EXPECT_EQ(stats.catchUpSkips, 0);

    h.sender->stop();
    EXPECT_TRUE(h.server.waitForRequest(QStringLiteral("TEARDOWN"), 1.0));
    EXPECT_EQ(ended, 0);
    h.sender.reset();
    EXPECT_TRUE(before.restored());
}

// How long an answer the sender owes may take on a loaded machine; only a fault runs into it.
constexpr double kAnswerBoundSeconds = 10.0;

TEST(RAOPSenderScripted, ResendsAndTimingAnswerOnlyTheReceiver)
{
    Harness h;
    ScriptedRTSPServer &server = h.server;
    server.setNameTimingPort(false);
    std::atomic<int> ended{0};
    std::promise<RAOPError> endedWith;
    h.sender->setOnEnded([&](const RAOPError &error) {
        if (++ended == 1)
            endedWith.set_value(error);
    });
    h.sender->connect(2.0);
    EXPECT_EQ(h.sender->currentStats().lastTimingRequestAge, std::nullopt);

    // No timing port named: the answer goes to the request's own port. A stranger's request
    // (from 127.0.0.2) gets no answer and is not counted.
    const int stranger = udpSocketOn("127.0.0.2");
    const int asker = udpSocketOn("127.0.0.1");
    quint16 senderTimingPort = 0;
    const quint16 timingPort = offeredPort(server, "timing_port");
    const quint16 controlPort = offeredPort(server, "control_port");
    ScriptedRTSPServer::sendTo(stranger, timingPort, timingRequest());
    ScriptedRTSPServer::sendTo(asker, timingPort, timingRequest());
    const auto reply = server.receive(asker, kAnswerBoundSeconds, &senderTimingPort);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), kTimingPacketBytes);
    EXPECT_EQ(senderTimingPort, timingPort);
    EXPECT_FALSE(server.receive(stranger, 0.3));
    EXPECT_EQ(h.sender->currentStats().timingRequests, 1);
    EXPECT_TRUE(h.sender->currentStats().lastTimingRequestAge.has_value());

    h.sender->start(nullptr);
    // The sender keeps a packet for resends just after it left; the packet after it shows that
    // it is kept (on a busy machine the two may be far apart).
    QList<quint16> seqs;
    while (seqs.size() < 21)
        seqs << readBigEndian16(audioPacket(h).constData() + 2);
    const auto resend = resendRequest;
    // A stranger's resend request: ignored, uncounted.
    ScriptedRTSPServer::sendTo(stranger, controlPort, resend(seqs[17], 3));
    // The receiver's: the last three packets come back as stored; one never sent gets nothing.
    ScriptedRTSPServer::sendTo(server.controlSocket(), controlPort, resend(quint16(seqs[0] + 4000), 2));
    ScriptedRTSPServer::sendTo(server.controlSocket(), controlPort, resend(seqs[17], 3));
    // Sync packets share the socket, once a second: the bound is on the whole wait.
    QList<quint16> resent;
    QElapsedTimer waited;
    waited.start();
    while (resent.size() < 3 && waited.elapsed() < qint64(kAnswerBoundSeconds * 1000)) {
        const auto answer = server.receive(server.controlSocket(), kAnswerBoundSeconds - double(waited.elapsed()) / 1000);
        if (answer && answer->size() == kResendAnswerBytes && answer->startsWith(QByteArray::fromHex("80d60001")))
            resent << readBigEndian16(answer->constData() + 6);
    }
    const RAOPStats stats = h.sender->currentStats();
    EXPECT_EQ(resent, seqs.mid(17, 3)) << stats.resendRequests << " requests, " << stats.retransmitted << " resent";
    EXPECT_EQ(stats.resendRequests, 2);
    EXPECT_EQ(stats.retransmitted, 3);

    // The receiver hangs up: the session ends by itself (at its next look at the connection,
    // long before a keep-alive would find out), once.
    server.closeConnection();
    auto future = endedWith.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::duration<double>(kAnswerBoundSeconds)), std::future_status::ready);
    EXPECT_EQ(future.get(), RAOPError::closedByReceiver());
    h.sender->stop();
    EXPECT_EQ(ended, 1);
    ::close(stranger);
    ::close(asker);
}

TEST(RAOPSenderScripted, TimingAnswersGoToTheNamedPort)
{
    Harness h;
    h.sender->connect(2.0);
    ScriptedRTSPServer::sendTo(h.server.audioSocket(), offeredPort(h.server, "timing_port"), timingRequest());
    EXPECT_TRUE(h.server.receive(h.server.timingSocket(), 1.0));
    EXPECT_FALSE(h.server.receive(h.server.audioSocket(), 0.1));
    h.sender->stop();
}

TEST(RAOPSenderScripted, ResendFloodIsAnsweredAThousandPacketsASecondAtMost)
{
    Harness h;
    h.sender->connect(2.0);
    h.sender->start(nullptr);
    QList<quint16> seqs;
    while (seqs.size() < 100)
        seqs << readBigEndian16(audioPacket(h).constData() + 2);
    const quint16 controlPort = offeredPort(h.server, "control_port");
    const QString boundLine = QStringLiteral("resend requests ask for more than 1000 packets a second; the rest are not resent");

    // 30 requests for the same 100 held packets: each request still gets every packet it
    // names, until 1000 have gone out within the second.
    QElapsedTimer flood;
    flood.start();
    for (int i = 0; i < 30; ++i)
        ScriptedRTSPServer::sendTo(h.server.controlSocket(), controlPort, resendRequest(seqs.first(), 100));
    RAOPStats stats = statsOnceThey(*h.sender, 3.0, [](const RAOPStats &s) { return s.resendRequests == 30; });
    ASSERT_EQ(stats.resendRequests, 30);
    if (flood.elapsed() < 900) {
        EXPECT_EQ(stats.retransmitted, 1000);
    } else { // a slow machine: the next second's thousand may have begun
        EXPECT_TRUE(stats.retransmitted >= 1000 && stats.retransmitted <= 2000) << stats.retransmitted;
    }
    EXPECT_EQ(h.logLines().count(boundLine), 1);

    // A second later an ordinary request is answered again; the bound is logged only once.
    const qint64 before = stats.retransmitted;
    usleep(1100000);
    ScriptedRTSPServer::sendTo(h.server.controlSocket(), controlPort, resendRequest(seqs[97], 3));
    stats = statsOnceThey(*h.sender, 3.0, [](const RAOPStats &s) { return s.resendRequests == 31; });
    EXPECT_EQ(stats.retransmitted, before + 3);
    EXPECT_EQ(h.logLines().count(boundLine), 1);
    h.sender->stop();
}

TEST(RAOPSenderScripted, AudioLatencyBeyondTenSecondsTakesTheFloor)
{
    const struct Case {
        const char *header;
        double latency; // seconds, the receiver's buffer plus the quarter second of the sender's
        bool logged;
    } cases[] = {
        {"441000", 10.25, false},
        {"44099", 1.25, false},
        {"441001", 1.25, true},
        {"1000000000000", 1.25, true},
        {"18446744073709551615", 1.25, true},
        {"99999999999999999999999", 1.25, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        Harness h({{"RECORD", {Kind::reply, 200, {{"Audio-Latency", c.header}}}}});
        h.sender->connect(2.0);
        EXPECT_DOUBLE_EQ(h.sender->playbackLatency(), c.latency);
        EXPECT_EQ(h.sender->currentStats().latencyFrames, quint64(std::llround((c.latency - 0.25) * 44100)));
        const QStringList log = h.logLines();
        EXPECT_TRUE(log.last().endsWith(QStringLiteral("latency=%1 ms").arg(std::llround(c.latency * 1000))));
        EXPECT_EQ(log.contains(QStringLiteral("Audio-Latency %1 is over 10 s; using 44100 frames").arg(c.header)),
                  c.logged);
        h.sender->stop();
    }
}

TEST(RAOPSenderScripted, StrayBytesFollowedByACloseEndTheSession)
{
    Harness h;
    std::promise<RAOPError> endedWith;
    std::atomic<int> ended{0};
    h.sender->setOnEnded([&](const RAOPError &error) {
        if (++ended == 1)
            endedWith.set_value(error);
    });
    h.sender->connect(2.0);
    h.sender->start(nullptr);
    ASSERT_FALSE(audioPacket(h).isEmpty());
    h.server.sendUnasked("RTSP/1.0 200 OK\r\n");
    h.server.closeConnection();
    auto future = endedWith.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::milliseconds(1800)), std::future_status::ready);
    EXPECT_EQ(future.get(), RAOPError::closedByReceiver());
    h.sender->stop();
}
