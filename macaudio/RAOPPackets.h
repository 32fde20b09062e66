#pragma once
// The AirPlay sender's datagrams: RTP audio, sync, timing replies, resend requests and answers.

#include <QByteArray>

#include <optional>

namespace tw {

inline constexpr int kFramesPerPacket = 352;
inline constexpr int kAudioPacketBytes = 12 + kFramesPerPacket * 4; // 1420
inline constexpr int kResendAnswerBytes = 4 + kAudioPacketBytes;    // 1424
inline constexpr int kSyncPacketBytes = 20;
inline constexpr int kTimingPacketBytes = 32;

// The 1420-byte RTP audio packet, written in two steps so that the sound can be ready before
// the packet's moment: writeAudioPayload puts 352 interleaved stereo frames from samples (host
// order) into out as big-endian, writeAudioHeader the 12-byte header in front of them (the
// marker on the first packet after start).
void writeAudioPayload(char *out, const qint16 *samples);
void writeAudioHeader(char *out, bool first, quint16 seq, quint32 timestamp, quint32 ssrc);

// The sync packet that ties frame `now` (44.1 kHz frames) to its time, `latency` frames ahead.
QByteArray syncPacket(bool first, quint64 now, quint64 latency);

// The 32-byte answer to a timing request, or none for anything that is not one.
std::optional<QByteArray> timingReply(const char *request, qsizetype size, quint64 now);

struct ResendRequest {
    quint16 first = 0;
    quint16 count = 0;
    friend bool operator==(const ResendRequest &, const ResendRequest &) = default;
};

// The sequence range a receiver asks to be sent again, or none for anything else.
std::optional<ResendRequest> parseResendRequest(const char *datagram, qsizetype size);

// A stored audio packet wrapped as the answer to a resend request.
QByteArray resendAnswer(const char *audioPacket);

} // namespace tw
