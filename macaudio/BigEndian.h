/*
 * Each writer splits its value and appends the high half first, down to single bytes; the readers
 * check no length, so the caller guarantees 2 or 4 readable bytes.
 */
#pragma once
// Big-endian integers in byte buffers: every multi-byte integer on the AirPlay wire.

#include <QByteArray>

namespace tw {

inline void appendBigEndian16(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8)).append(char(v));
}

inline void appendBigEndian32(QByteArray &out, quint32 v)
{
    appendBigEndian16(out, quint16(v >> 16));
    appendBigEndian16(out, quint16(v));
}

inline void appendBigEndian64(QByteArray &out, quint64 v)
{
    appendBigEndian32(out, quint32(v >> 32));
    appendBigEndian32(out, quint32(v));
}

inline quint16 readBigEndian16(const char *p)
{
    // Without the quint8 casts a signed char would sign-extend: bytes 0x01 0x80 must give 0x0180,
    // not 0xFF80.
    return quint16((quint16(quint8(p[0])) << 8) | quint8(p[1]));
}

inline quint32 readBigEndian32(const char *p)
{
    return (quint32(readBigEndian16(p)) << 16) | readBigEndian16(p + 2);
}

} // namespace tw
