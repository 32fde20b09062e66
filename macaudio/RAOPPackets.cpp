/*
 * Lays out the datagrams a sender exchanges with a receiver, byte by byte in big-endian order. The
 * audio writers fill a caller's buffer in place, while the other builders return new byte arrays.
 * The two functions that take a receiver's datagram check its size and type first and return
 * nothing for another kind.
 */
#include "macaudio/RAOPPackets.h"

#include "macaudio/BigEndian.h"

#include <cstring>

namespace tw {

void writeAudioPayload(char *out, const qint16 *samples)
{
    char *payload = out + 12;
    for (int i = 0; i < kFramesPerPacket * 2; ++i) {
        const auto v = quint16(samples[i]);
        payload[2 * i] = char(v >> 8);
        payload[2 * i + 1] = char(v);
    }
}

void writeAudioHeader(char *out, bool first, quint16 seq, quint32 timestamp, quint32 ssrc)
{
    auto put32 = [](char *p, quint32 v) {
        p[0] = char(v >> 24);
        p[1] = char(v >> 16);
        p[2] = char(v >> 8);
        p[3] = char(v);
    };
    out[0] = char(0x80);
    out[1] = char(first ? 0xE0 : 0x60);
    out[2] = char(seq >> 8);
    out[3] = char(seq);
    put32(out + 4, timestamp);
    put32(out + 8, ssrc);
}

QByteArray syncPacket(bool first, quint64 now, quint64 latency)
{
    QByteArray out;
    out.reserve(kSyncPacketBytes);
    out.append(char(first ? 0x90 : 0x80)).append(char(0xD4));
    appendBigEndian16(out, 0x0007);
    appendBigEndian32(out, quint32(now - latency));
    // The inverse of NTPClock::frames(), with 16 fraction bits: frame 66150 gives 98304 << 16,
    // which is 1.5 s.
    appendBigEndian64(out, ((now << 16) / 44100) << 16);
    appendBigEndian32(out, quint32(now));
    return out;
}

std::optional<QByteArray> timingReply(const char *request, qsizetype size, quint64 now)
{
    // The size test must come first, since it guards the read of request[1]; the mask ignores the
    // top bit, so 0xD2 and 0x52 both pass.
    if (size < kTimingPacketBytes || (quint8(request[1]) & 0x7F) != 0x52)
        return std::nullopt;
    QByteArray out;
    out.reserve(kTimingPacketBytes);
    out.append(request[0]).append(char(0xD3)).append(request + 2, 2);
    appendBigEndian32(out, 0);
    // Bytes 24 to 31 of the request go back unchanged, followed by now twice, as the time of
    // receipt and of sending.
    out.append(request + 24, 8);
    appendBigEndian64(out, now);
    appendBigEndian64(out, now);
    return out;
}

std::optional<ResendRequest> parseResendRequest(const char *datagram, qsizetype size)
{
    if (size != 8 || (quint8(datagram[1]) & 0x7F) != 0x55)
        return std::nullopt;
    return ResendRequest{readBigEndian16(datagram + 4), readBigEndian16(datagram + 6)};
}

QByteArray resendAnswer(const char *audioPacket)
{
    QByteArray out;
    out.reserve(kResendAnswerBytes);
    out.append(char(0x80)).append(char(0xD6)).append(char(0x00)).append(char(0x01));
    out.append(audioPacket, kAudioPacketBytes);
    return out;
}

} // namespace tw
