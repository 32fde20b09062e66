// The AirPlay sender's texts and datagrams, byte for byte, and its clock.

#include "macaudio/NTPClock.h"
#include "macaudio/RAOPError.h"
#include "macaudio/RAOPPackets.h"
#include "macaudio/RAOPSessionText.h"
#include "macaudio/RTSPMessage.h"

#include <gtest/gtest.h>

#include <array>

using namespace tw;

namespace {

// Compares the sender's clock arithmetic, RTSP text and UDP packets with literal expected values,
// so a changed byte, field order or rounding shows up as a failure. The tests are independent of
// each other and open no sockets: they call the formatting and parsing functions directly on
// buffers built in place. Binary values are written as hex text and turned into bytes by this
// helper. Parsers are given both accepted and refused input, since the difference between an empty
// result, a default and a thrown error is part of what is checked.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

} // namespace

TEST(RAOPWireFormats, ClockAndTimestamps)
{
    // NTP timestamps hold seconds in the upper 32 bits and the fraction in the lower 32. 1.5 s is
    // therefore 1 and 0x80000000, and at 44100 frames a second it gives 66150 frames.
    EXPECT_EQ(ntpTimestamp(1.5), 0x0000000180000000ull);
    EXPECT_EQ(ntpTimestamp(0), 0ull);
    EXPECT_EQ(NTPClock::frames(0x0000000100000000ull), 44100ull);
    EXPECT_EQ(NTPClock::frames(0x0000000180000000ull), 66150ull);

    // The fields are the anchor's NTP time, the anchor's ticks, and the numerator and denominator
    // that turn ticks into nanoseconds. At 1/1 a tick is a nanosecond, so 1.5 billion ticks past
    // the anchor add 1.5 s.
    NTPClock clock{ntpTimestamp(1000.0), 5'000'000'000ull, 1, 1};
    EXPECT_EQ(clock.at(5'000'000'000ull), ntpTimestamp(1000.0));
    EXPECT_EQ(clock.at(6'500'000'000ull), ntpTimestamp(1001.5));
    // Microsecond resolution: 999 ns add nothing, 2.5 us add two microseconds' worth.
    EXPECT_EQ(clock.at(5'000'000'999ull), ntpTimestamp(1000.0));
    // 2500 ns is cut to 2 whole microseconds first, then scaled: (2 << 32) / 1000000 is 8589 after
    // integer division. Scaling the nanoseconds directly would give a larger number.
    EXPECT_EQ(clock.at(5'000'002'500ull) - ntpTimestamp(1000.0), (2ull << 32) / 1'000'000);
    // A timebase other than nanoseconds is scaled: 24 MHz ticks (numer 125, denom 3).
    NTPClock slow{0, 0, 125, 3};
    // 24000000 ticks * 125 / 3 is 1000000000 ns, exactly one second.
    EXPECT_EQ(slow.at(24'000'000ull), 1ull << 32);
}

TEST(RAOPWireFormats, TheTickWhenAFrameIsReached)
{
    // The sender sleeps until ticksAtFrame and sends once frames(now) reaches the frame: one
    // tick earlier must not reach it, or the pacer wakes too early and spins.
    for (const NTPClock &clock : {NTPClock{ntpTimestamp(1'765'000'000.123456), 5'000'000'000ull, 1, 1},
                                  NTPClock{ntpTimestamp(1000.7), 77, 125, 3}}) {
        // The anchors have fractional seconds, so the anchor usually falls inside a frame and not
        // on its edge. This makes rounding errors in the inverse visible.
        const quint64 anchorFrame = NTPClock::frames(clock.anchorNTP);
        // A frame already past at the anchor gives the anchor's ticks, not an earlier tick, so the
        // unsigned subtraction cannot wrap.
        EXPECT_EQ(clock.ticksAtFrame(anchorFrame - 5), clock.anchorTicks);
        // Starts one past the anchor's frame because the check of ticks - 1 needs a result later
        // than the anchor. The step of 7 samples different rounding positions over about 68 ms of
        // sound.
        for (quint64 frame = anchorFrame + 1; frame < anchorFrame + 3000; frame += 7) {
            const quint64 ticks = clock.ticksAtFrame(frame);
            ASSERT_GE(NTPClock::frames(clock.at(ticks)), frame) << frame - anchorFrame;
            ASSERT_LT(NTPClock::frames(clock.at(ticks - 1)), frame) << frame - anchorFrame;
        }
        const quint64 hourLater = anchorFrame + 3600ull * 44100;
        // An hour is 158760000 frames, enough for a small error per frame to add up to a wrong
        // frame number.
        EXPECT_EQ(NTPClock::frames(clock.at(clock.ticksAtFrame(hourLater))), hourLater);
    }
}

TEST(RAOPWireFormats, RequestBytes)
{
    const RTSPHeaders base{{QStringLiteral("User-Agent"), QStringLiteral("iTunes/7.6.2 (Windows; N;)")}};
    RTSPRequest options{QStringLiteral("OPTIONS"), QStringLiteral("*"), {}, {}};
    // CSeq comes straight after the request line, then the base headers. An empty body adds no
    // Content-Length.
    EXPECT_EQ(rtspRequestData(1, base, options),
              QByteArray("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\nUser-Agent: iTunes/7.6.2 (Windows; N;)\r\n\r\n"));

    // The length is given because the body is binary and must not depend on a terminator. The
    // request's own headers follow the base ones, and Content-Length comes last with the body's
    // size, 4.
    RTSPRequest post{QStringLiteral("POST"), QStringLiteral("/auth-setup"),
                     {{QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")}}, QByteArray("\x01xyz", 4)};
    EXPECT_EQ(rtspRequestData(12, base, post),
              QByteArray("POST /auth-setup RTSP/1.0\r\nCSeq: 12\r\nUser-Agent: iTunes/7.6.2 (Windows; N;)\r\n"
                         "Content-Type: application/octet-stream\r\nContent-Length: 4\r\n\r\n")
                  + QByteArray("\x01xyz", 4));
}

TEST(RAOPWireFormats, ReplyParsing)
{
    using Headers = std::map<QString, QString>;
    const QByteArray ok = "RTSP/1.0 200 OK\r\nCSeq: 3\r\nContent-Length: 4\r\n\r\nbody";
    struct Case {
        const char *name;
        QByteArray buffer;
        std::optional<RTSPResponse> response;
        qsizetype consumed;
    };
    // An empty result covers both a reply that is still arriving and one that cannot be read.
    // Where a reply is found, consumed counts its head, the empty line and its body, so the caller
    // can drop that much and parse again. In the first case the half reply after it is not
    // counted.
    const Case cases[] = {
        {"one and a half replies", ok + "RTSP/1.0 200 OK\r\nCSe",
         RTSPResponse{200, QStringLiteral("OK"), Headers{{"cseq", "3"}, {"content-length", "4"}}, "body"}, ok.size()},
        {"body not all here", "RTSP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nbody", std::nullopt, 0},
        {"head not all here", "RTSP/1.0 200 OK\r\nCSeq: 3\r\n", std::nullopt, 0},
        {"another protocol", "HTTP/1.1 200 OK\r\n\r\n", std::nullopt, 0},
        {"code not a number", "RTSP/1.0 2x0 OK\r\n\r\n", std::nullopt, 0},
        {"only version and code", "RTSP/1.0 200\r\n\r\n", RTSPResponse{200, {}, {}, {}}, 16},
        {"reason keeps its inner spaces", "RTSP/1.0  453  Not Enough Bandwidth\r\n\r\n",
         RTSPResponse{453, QStringLiteral(" Not Enough Bandwidth"), {}, {}}, 39},
        {"names folded, values trimmed, later wins",
         "RTSP/1.0 200 OK\r\n  Audio-Latency :  88200 \t\r\nSESSION: 1\r\nsession: 2\r\nno colon\r\n\r\n",
         RTSPResponse{200, QStringLiteral("OK"), Headers{{"audio-latency", "88200"}, {"session", "2"}}, {}}, 81},
        {"no length, complete at the empty line", "RTSP/1.0 200 OK\r\n\r\nrest",
         RTSPResponse{200, QStringLiteral("OK"), {}, {}}, 19},
        {"unreadable length counts as none", "RTSP/1.0 200 OK\r\nContent-Length: lots\r\n\r\n",
         RTSPResponse{200, QStringLiteral("OK"), Headers{{"content-length", "lots"}}, {}}, 41},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseRTSPResponse(c.buffer);
        ASSERT_EQ(parsed.has_value(), c.response.has_value());
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->response, *c.response);
        EXPECT_EQ(parsed->consumed, c.consumed);
    }
    // Takes the case with folded names by its position, so a case inserted before it changes what
    // is tested here. The lookup uses mixed case although the stored key is lower case.
    const auto latency = parseRTSPResponse(cases[7].buffer)->response;
    EXPECT_EQ(latency.header(QStringLiteral("Audio-Latency")), QStringLiteral("88200"));
    EXPECT_EQ(latency.header(QStringLiteral("Transport")), std::nullopt);
}

TEST(RAOPWireFormats, OversizedRepliesAreRefused)
{
    const QByteArray bigHead = "RTSP/1.0 200 OK\r\nX: " + QByteArray(kMaxRTSPHeadBytes, 'a');
    // The bad status code alone would give an empty result, as in ReplyParsing. Once the buffer
    // outgrows a full head and body together, waiting for more is pointless and the parser throws
    // instead.
    const QByteArray garbage = "RTSP/1.0 2x0 OK\r\n\r\n" + QByteArray(kMaxRTSPHeadBytes + kMaxRTSPBodyBytes, 'g');
    const QByteArray cases[] = {
        bigHead,                   // no end of head in sight past 16 KiB
        bigHead + "\r\n\r\n",      // a complete head that is too long
        "RTSP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n",
        "RTSP/1.0 200 OK\r\nContent-Length: 65537\r\n\r\n",
        "RTSP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
        garbage,                   // an unreadable reply that keeps coming
    };
    for (const QByteArray &buffer : cases) {
        SCOPED_TRACE(buffer.left(60).toStdString());
        try {
            parseRTSPResponse(buffer);
            ADD_FAILURE() << "accepted";
        } catch (const RAOPError &error) {
            EXPECT_EQ(error, RAOPError::protocolError(QStringLiteral("oversized RTSP reply")));
        }
    }
    // The largest acceptable reply still parses.
    const QByteArray largest = "RTSP/1.0 200 OK\r\nContent-Length: 65536\r\n\r\n" + QByteArray(kMaxRTSPBodyBytes, 'b');
    // The body limit is inclusive: 65536 bytes pass, while a declared 65537 is refused above
    // before its body has arrived.
    EXPECT_EQ(parseRTSPResponse(largest)->response.body.size(), kMaxRTSPBodyBytes);
}

TEST(RAOPWireFormats, SessionDescription)
{
    // The second argument, the sender's address, goes into the o= line and the third, the
    // receiver's, into c=. Swapping them would still give well-formed text.
    EXPECT_EQ(makeSDP(QStringLiteral("0012345678"), QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.9")),
              QStringLiteral("v=0\r\no=iTunes 0012345678 0 IN IP4 10.0.0.2\r\ns=iTunes\r\nc=IN IP4 10.0.0.9\r\n"
                             "t=0 0\r\nm=audio 0 RTP/AVP 96\r\na=rtpmap:96 L16/44100/2\r\n"));
}

TEST(RAOPWireFormats, TransportPorts)
{
    // The server and control ports are required and must lie in 1 to 65535, otherwise there is no
    // result. The timing port is optional, and 0 counts as absent. Keys ignore case and
    // surrounding blanks, and a repeated key takes its last value, so 6003 replaces 6000.
    const struct {
        const char *value;
        std::optional<TransportPorts> ports;
    } cases[] = {
        {"RTP/AVP/UDP;unicast;mode=record;server_port=6000;control_port=6001;timing_port=6002",
         TransportPorts{6000, 6001, 6002}},
        {"server_port=6000;control_port=6001", TransportPorts{6000, 6001, std::nullopt}},
        {"server_port=6000;timing_port=6002", std::nullopt},
        {"server_port=70000;control_port=6001", std::nullopt},
        {" Server_Port = +6000 ;;CONTROL_PORT=\t6001;server_port=6003", TransportPorts{6003, 6001, std::nullopt}},
        {"server_port=;control_port=6001;=5;x", std::nullopt},
        {"server_port=-1;control_port=6001", std::nullopt},
        {"server_port=6000;control_port=6001;timing_port=0", TransportPorts{6000, 6001, std::nullopt}},
        {"server_port=0;control_port=6001;timing_port=6002", std::nullopt},
        {"server_port=6000;control_port=0", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parseTransport(QString::fromLatin1(c.value)), c.ports);
    }
}

TEST(RAOPWireFormats, AudioAndResendPackets)
{
    std::array<qint16, kFramesPerPacket * 2> samples{};
    samples[0] = 0x0102;
    samples[1] = -2;
    // With 352 stereo frames this is the last of 704 samples, so the check of the packet's final
    // two bytes proves that the payload fills it to the end.
    samples[703] = 0x7FFF;
    std::array<char, kAudioPacketBytes> packet{};
    writeAudioPayload(packet.data(), samples.data());
    writeAudioHeader(packet.data(), true, 0xABCD, 0x11223344, 0xDEADBEEF);
    // Numbers go out big-endian: sample 0x0102 as 01 02, and -2 as ff fe. The flag sets the top
    // bit of the second byte, giving e0 instead of 60. The header takes 12 bytes and the sound
    // starts right after it.
    EXPECT_EQ(QByteArray(packet.data(), 16), hex("80e0abcd11223344deadbeef0102fffe"));
    EXPECT_EQ(QByteArray(packet.data() + kAudioPacketBytes - 2, 2), hex("7fff"));
    writeAudioHeader(packet.data(), false, 1, 2, 3);
    EXPECT_EQ(QByteArray(packet.data(), 16), hex("8060000100000002000000030102fffe")); // the sound untouched

    // The answer wraps the stored packet whole, header included, behind four bytes of its own.
    const QByteArray answer = resendAnswer(packet.data());
    EXPECT_EQ(answer.size(), kResendAnswerBytes);
    EXPECT_EQ(answer.left(4), hex("80d60001"));
    EXPECT_EQ(answer.mid(4), QByteArray(packet.data(), kAudioPacketBytes));

    // Bytes 4 and 5 hold the first sequence number and bytes 6 and 7 the count, so this asks for
    // fffe, ffff and, after the wrap, 0000. The second request shows that the first byte, the
    // marker bit and bytes 2 and 3 are not checked. The length must be exactly 8.
    EXPECT_EQ(parseResendRequest(hex("80d50000fffe0003").constData(), 8), (ResendRequest{0xFFFE, 3}));
    EXPECT_EQ(parseResendRequest(hex("0055ffff00010002").constData(), 8), (ResendRequest{1, 2}));
    for (const char *bad : {"80d5000000010002aa", "80d50000000100", "80d60000fffe0003"}) {
        const QByteArray bytes = hex(bad);
        EXPECT_EQ(parseResendRequest(bytes.constData(), bytes.size()), std::nullopt) << bad;
    }
}

TEST(RAOPWireFormats, SyncPackets)
{
    const quint64 now = 44100ull * 1000 + 22050; // 1000.5 s
    // The fields are now minus the latency (44122050 - 44100 = 44077950, or 02a0937e), the NTP
    // time 1000.5 s, and now itself. The flag sets the 0x10 bit of the first byte.
    EXPECT_EQ(syncPacket(true, now, 44100),
              hex("90d40007") + hex("02a0937e") + hex("000003e880000000") + hex("02a13fc2"));
    // Now below the latency: the wrapped 32-bit difference.
    EXPECT_EQ(syncPacket(false, 100, 44100).mid(0, 8), hex("80d40007ffff5420"));
}

TEST(RAOPWireFormats, TimingReplies)
{
    // The request is 4 + 20 + 8 = 32 bytes. Its last eight, the time at which the asker sent it,
    // come back at offset 8 of the reply so that the asker can match the two. The local time then
    // appears twice, as received and as sent.
    QByteArray request = hex("80d20007") + QByteArray(20, '\0') + hex("0102030405060708");
    const quint64 now = 0x1122334455667788ull;
    EXPECT_EQ(timingReply(request.constData(), request.size(), now),
              hex("80d30007") + hex("00000000") + hex("0102030405060708") + hex("1122334455667788")
                  + hex("1122334455667788"));
    const QByteArray longer = request + "12345678";
    // Bytes past the 32nd are ignored, while one byte fewer gives no reply.
    EXPECT_EQ(timingReply(longer.constData(), longer.size(), now), timingReply(request.constData(), 32, now));
    EXPECT_EQ(timingReply(request.constData(), 31, now), std::nullopt);
    request[1] = char(0x53);
    EXPECT_EQ(timingReply(request.constData(), request.size(), now), std::nullopt);
    request[1] = char(0x52); // marker bit clear is still a request
    EXPECT_TRUE(timingReply(request.constData(), request.size(), now).has_value());
}
