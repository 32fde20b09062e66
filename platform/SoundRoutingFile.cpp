/*
 * Keeps the record of a sound routing as a JSON file, one per sound server, in the user's state
 * folder. Writing makes the folder, encodes the record together with the server's full identity
 * and stores it under a name derived from that identity's digest. Reading goes the other way and
 * yields a record only if the identity inside matches. encoded() and decoded() share the key
 * constants and must change together, with defaults for keys that an existing file lacks.
 */
#include "platform/SoundRoutingFile.h"

#include "platform/NoFollowRead.h"
#include "platform/NoFollowWrite.h"
#include "platform/Sha256.h"
#include "platform/StandardPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <unistd.h>

namespace tw {
namespace {

constexpr char kFolderName[] = "tonewick";
// A record names a few dozen streams at most; anything far larger is not ours.
constexpr qint64 kLargestFile = 1 << 20;
// The server's part of the file name: enough of its identity's digest to tell servers apart.
constexpr int kServerNameBytes = 8;

// The file's keys.
constexpr char kServerKey[] = "server";
constexpr char kOwnerPidKey[] = "ownerPid";
constexpr char kOwnerStartKey[] = "ownerStart";
constexpr char kRoutingKey[] = "routing";
constexpr char kPreviousDefaultKey[] = "previousDefault";
constexpr char kStreamsKey[] = "streams";
constexpr char kMemoryKey[] = "memory";
constexpr char kIndexKey[] = "index";
constexpr char kSinkKey[] = "sink";
constexpr char kOwnSinkKey[] = "ownSink";
constexpr char kNameKey[] = "name";
constexpr char kDeviceKey[] = "device";

QString key(const char *name)
{
    return QLatin1String(name);
}

// The record's serial is stored under "routing". Unsigned values are cast to qint64 because a JSON
// integer is signed here.
QByteArray encoded(const QString &serverIdentity, const RoutingRecord &record)
{
    QJsonArray streams;
    for (const RoutingRecord::Stream &stream : record.streams)
        streams.append(QJsonObject{
            {key(kIndexKey), qint64(stream.index)}, {key(kSinkKey), stream.sink}, {key(kOwnSinkKey), stream.ownSink}});
    QJsonArray memory;
    for (const RoutingRecord::Remembered &entry : record.memory)
        memory.append(QJsonObject{{key(kNameKey), entry.name}, {key(kDeviceKey), entry.device}});
    const QJsonObject object{
        {key(kServerKey), serverIdentity},
        {key(kOwnerPidKey), record.owner.pid},
        // Clock ticks since boot and serials stay far below 2^53, which a JSON number holds exactly.
        {key(kOwnerStartKey), qint64(record.owner.startTime)},
        {key(kRoutingKey), qint64(record.serial)},
        {key(kPreviousDefaultKey), record.previousDefault},
        {key(kStreamsKey), streams},
        {key(kMemoryKey), memory},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<RoutingRecord> decoded(const QByteArray &bytes, const QString &serverIdentity)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Only broken JSON, a top level that is not an object or another server's identity rejects the
    // whole file. Other missing keys fall back to zero, an empty string or an empty list.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(key(kServerKey)).toString() != serverIdentity)
        return std::nullopt;
    RoutingRecord record;
    record.owner.pid = object.value(key(kOwnerPidKey)).toInteger();
    // A negative number becomes 0 here and in the serial, instead of wrapping round to a huge
    // unsigned value.
    record.owner.startTime = quint64(std::max<qint64>(0, object.value(key(kOwnerStartKey)).toInteger()));
    record.serial = quint64(std::max<qint64>(0, object.value(key(kRoutingKey)).toInteger()));
    // Read before the streams, whose fallback for a missing ownSink compares with it: with a
    // previous default of "speakers", a stream on "headset" counts as having its own sink, and one
    // on "speakers" does not.
    record.previousDefault = object.value(key(kPreviousDefaultKey)).toString();
    for (const QJsonValue &value : object.value(key(kStreamsKey)).toArray()) {
        const qint64 index = value[key(kIndexKey)].toInteger(-1);
        const QString sink = value[key(kSinkKey)].toString();
        // A record without the key took every stream away from the default for its own.
        const bool own = value[key(kOwnSinkKey)].toBool(sink != record.previousDefault);
        // A missing or non-integer index reads as -1 and drops just that entry. 4294967295 still
        // fits; 4294967296 is skipped rather than cut down to 0.
        if (index >= 0 && index <= qint64(UINT32_MAX))
            record.streams.push_back({uint32_t(index), sink, own});
    }
    for (const QJsonValue &value : object.value(key(kMemoryKey)).toArray()) {
        const QString name = value[key(kNameKey)].toString();
        // An entry without a name is dropped, while an empty device is kept.
        if (!name.isEmpty())
            record.memory.push_back({name, value[key(kDeviceKey)].toString()});
    }
    return record;
}

} // namespace

QString soundRoutingFolder()
{
    return xdgStateHome() + QLatin1Char('/') + QLatin1String(kFolderName);
}

QString soundRoutingFilePath(const QString &serverIdentity)
{
    // Eight bytes make 16 hex digits in the name. Should two identities share them, decoded()
    // still compares the full identity and gives nothing for the wrong server.
    const QByteArray server = sha256(serverIdentity.toUtf8()).left(kServerNameBytes).toHex();
    return soundRoutingFolder() + QStringLiteral("/sound-routing-%1.json").arg(QLatin1String(server));
}

std::optional<QString> writeSoundRoutingFile(const QString &serverIdentity, const RoutingRecord &record)
{
    // A value here is an error text; an empty optional means success.
    if (const std::optional<QString> failure = makeUserFolders(soundRoutingFolder()))
        return failure;
    return writeFileNoFollow(soundRoutingFilePath(serverIdentity), encoded(serverIdentity, record), kPrivateFileMode);
}

std::optional<RoutingRecord> readSoundRoutingFile(const QString &serverIdentity)
{
    const std::optional<QByteArray> bytes = readFileNoFollow(soundRoutingFilePath(serverIdentity), kLargestFile);
    return bytes ? decoded(*bytes, serverIdentity) : std::nullopt;
}

bool removeSoundRoutingFile(const QString &serverIdentity)
{
    const QByteArray path = QFile::encodeName(soundRoutingFilePath(serverIdentity));
    // A file or folder that is already missing counts as removed, so the call can be repeated.
    return ::unlink(path.constData()) == 0 || errno == ENOENT;
}

} // namespace tw
