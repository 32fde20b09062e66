/*
 * Walks the chunks of a RIFF/WAVE file and returns its samples as a span, along with the owner of
 * the memory behind them. fileBytes maps the file or reads it into memory; readWavFile then goes
 * from chunk to chunk, accepts one format and stops at the first data chunk. On a little-endian
 * host the span points straight into those bytes, so it is valid only while storage lives; on a
 * big-endian host it points into a converted copy. Each failure sets *error and returns none.
 */
#include "WavFile.h"

#include <QFile>
#include <QtEndian>

#include <vector>

namespace tw::tools {

namespace {

constexpr quint16 kFormatPCM = 1;
constexpr quint16 kFormatExtensible = 0xFFFE;

quint16 le16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char *p) { return qFromLittleEndian<quint32>(p); }

// The whole file's bytes, and what keeps them readable.
struct FileBytes {
    // Borrowed through fromRawData, so it dangles once storage is released: destroying the QFile
    // unmaps the file, and destroying the copy frees it.
    QByteArray bytes;
    std::shared_ptr<const void> storage;
};

std::optional<FileBytes> fileBytes(const QString &path, QString *error)
{
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, file->errorString());
        return std::nullopt;
    }
    // A mapping costs no copy and no page of memory of its own; a pipe or an empty file is read.
    if (const uchar *mapped = file->size() > 0 ? file->map(0, file->size()) : nullptr)
        return FileBytes{QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), file->size()), file};
    auto copy = std::make_shared<const QByteArray>(file->readAll());
    return FileBytes{QByteArray::fromRawData(copy->constData(), copy->size()), copy};
}

} // namespace

std::optional<WavFile> readWavFile(const QString &path, QString *error)
{
    const auto file = fileBytes(path, error);
    if (!file)
        return std::nullopt;
    const QByteArray &bytes = file->bytes;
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
        // The loop condition keeps body within the file, so the subtraction cannot go negative,
        // and a chunk that ends exactly at the end of the file passes.
        if (size > bytes.size() - body) {
            *error = QStringLiteral("%1 is cut short in its \"%2\" chunk").arg(path, QString::fromLatin1(id));
            return std::nullopt;
        }
        if (id == "fmt ") {
            const char *f = bytes.constData() + body;
            // A fmt chunk under 16 bytes yields zeros here, which the check below refuses.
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
            const char *d = bytes.constData() + body;
            // A stereo frame takes 4 bytes, so a partial last frame is dropped: 10 bytes give 2
            // frames, which is 4 samples.
            const size_t count = size_t(size / 4) * 2;
            // Chunks start on even offsets, so the samples are aligned as they lie in the file.
            if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
                return WavFile{{reinterpret_cast<const qint16 *>(d), count}, file->storage};
            auto samples = std::make_shared<std::vector<qint16>>(count);
            for (size_t i = 0; i < count; ++i)
                (*samples)[i] = qint16(le16(d + 2 * i));
            return WavFile{*samples, samples};
        }
        // An odd-sized chunk is followed by a pad byte: with body 20 and size 5 the next header is
        // at 26.
        at = body + size + (size & 1);
    }
    *error = QStringLiteral("%1 has no audio data").arg(path);
    return std::nullopt;
}

} // namespace tw::tools
