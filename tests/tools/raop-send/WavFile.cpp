#include "WavFile.h"

#include <QFile>
#include <QtEndian>

namespace tw::tools {

namespace {

constexpr quint16 kFormatPCM = 1;
constexpr quint16 kFormatExtensible = 0xFFFE;

quint16 le16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char *p) { return qFromLittleEndian<quint32>(p); }

} // namespace

std::optional<WavFile> readWavFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        *error = QStringLiteral("%1 is not a WAV file").arg(path);
        return std::nullopt;
    }
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = le32(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        if (size > bytes.size() - body) {
            *error = QStringLiteral("%1 is cut short in its \"%2\" chunk").arg(path, QString::fromLatin1(id));
            return std::nullopt;
        }
        if (id == "fmt ") {
            const char *f = bytes.constData() + body;
            quint16 format = size >= 16 ? le16(f) : 0;
            if (format == kFormatExtensible && size >= 26)
                format = le16(f + 24); // the sub-format's first two bytes
            const quint16 channels = size >= 16 ? le16(f + 2) : 0;
            const quint32 rate = size >= 16 ? le32(f + 4) : 0;
            const quint16 bits = size >= 16 ? le16(f + 14) : 0;
            if (format != kFormatPCM || channels != 2 || rate != 44100 || bits != 16) {
                *error = QStringLiteral("%1 is format %2, %3 channels, %4 Hz, %5 bits; only 16-bit stereo "
                                        "44100 Hz PCM can be sent")
                             .arg(path)
                             .arg(format)
                             .arg(channels)
                             .arg(rate)
                             .arg(bits);
                return std::nullopt;
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                *error = QStringLiteral("%1 has its data before its format").arg(path);
                return std::nullopt;
            }
            WavFile wav;
            wav.samples.resize(size_t(size / 4) * 2);
            const char *d = bytes.constData() + body;
            for (size_t i = 0; i < wav.samples.size(); ++i)
                wav.samples[i] = qint16(le16(d + 2 * i));
            return wav;
        }
        at = body + size + (size & 1);
    }
    *error = QStringLiteral("%1 has no audio data").arg(path);
    return std::nullopt;
}

} // namespace tw::tools
