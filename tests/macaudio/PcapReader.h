#pragma once
// PcapReader: the IPv4 UDP and TCP packets of a tcpdump capture file (Ethernet or Linux cooked
// link types), each with its wall-clock time, ports and payload; and what the AirPlay tests
// look for in them: audio packets (and whether they carry sound) and RTSP requests.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <QtEndian>

#include <cstdlib>

namespace tw::test {

struct CapturedPacket {
    double time = 0; // seconds since the epoch
    bool udp = false;
    quint16 sourcePort = 0;
    quint16 destinationPort = 0;
    QByteArray payload;
};

inline QList<CapturedPacket> readPcap(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (data.size() < 24)
        return {};
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(data.constData() + at); };
    const quint32 magic = u32(0);
    const bool nanoseconds = magic == 0xa1b23c4d;
    if (magic != 0xa1b2c3d4 && !nanoseconds)
        return {};
    const quint32 linkType = u32(20);
    const qsizetype linkHeader = linkType == 1 ? 14 : linkType == 113 ? 16 : linkType == 276 ? 20 : -1;
    if (linkHeader < 0)
        return {};
    QList<CapturedPacket> packets;
    for (qsizetype at = 24; at + 16 <= data.size();) {
        const double time = u32(at) + u32(at + 4) / (nanoseconds ? 1e9 : 1e6);
        const qsizetype length = u32(at + 8);
        const qsizetype start = at + 16;
        at = start + length;
        if (at > data.size())
            break;
        const QByteArray frame = data.mid(start + linkHeader, length - linkHeader);
        if (frame.size() < 20 || (quint8(frame[0]) >> 4) != 4)
            continue;
        const qsizetype ipHeader = (quint8(frame[0]) & 0x0f) * 4;
        const quint8 protocol = quint8(frame[9]);
        const char *transport = frame.constData() + ipHeader;
        CapturedPacket packet;
        packet.time = time;
        packet.sourcePort = qFromBigEndian<quint16>(transport);
        packet.destinationPort = qFromBigEndian<quint16>(transport + 2);
        if (protocol == 17) {
            packet.udp = true;
            packet.payload = frame.mid(ipHeader + 8);
        } else if (protocol == 6) {
            const qsizetype tcpHeader = (quint8(transport[12]) >> 4) * 4;
            packet.payload = frame.mid(ipHeader + tcpHeader);
        } else {
            continue;
        }
        packets.append(packet);
    }
    return packets;
}

// An RTP audio packet of an AirPlay session: one packet's worth of 16-bit stereo samples.
inline bool isAudioPacket(const CapturedPacket &p)
{
    return p.udp && p.payload.size() == 12 + 352 * 4 && quint8(p.payload[0]) == 0x80
        && (quint8(p.payload[1]) & 0x7f) == 0x60;
}

// Whether an audio packet carries sound: any sample (big-endian) beyond a few steps.
inline bool isAudible(const CapturedPacket &p, int threshold = 16)
{
    for (qsizetype at = 12; at + 1 < p.payload.size(); at += 2)
        if (std::abs(qFromBigEndian<qint16>(p.payload.constData() + at)) > threshold)
            return true;
    return false;
}

// The times of the RTSP requests of one method ("TEARDOWN").
inline QList<double> rtspRequests(const QList<CapturedPacket> &packets, const QByteArray &method)
{
    QList<double> times;
    for (const CapturedPacket &p : packets)
        if (!p.udp && p.payload.startsWith(method + ' '))
            times.append(p.time);
    return times;
}

} // namespace tw::test
