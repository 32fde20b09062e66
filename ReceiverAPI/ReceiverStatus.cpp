/*
 * Converts a zone's status, with its optional now-playing part, to and from JSONValue, and
 * compares two of them. Writing leaves absent values out; reading treats a missing member and a
 * null one alike. Reading is all or nothing: one member of the wrong type refuses the whole
 * status, without saying which. Keys that are not looked up are ignored.
 */
#include "ReceiverAPI/ReceiverStatus.h"

#include "platform/UnicodeText.h"

namespace tw {
namespace {

// The member under key, or nothing when it is missing or null.
const JSONValue *present(const JSONValue::Object &object, const char *key)
{
    const auto it = object.find(QString::fromLatin1(key));
    if (it == object.end() || it->second.isNull())
        return nullptr;
    // Points into the caller's map, so it is valid only as long as that map is alive and the entry
    // stays in it.
    return &it->second;
}

// Reads an optional string member into out; false when it holds another type.
bool readOptionalString(const JSONValue::Object &object, const char *key, std::optional<QString> &out)
{
    const JSONValue *value = present(object, key);
    // Absence counts as success and leaves out untouched, so callers pass a field that is still
    // empty.
    if (!value)
        return true;
    if (!value->isString())
        return false;
    out = value->toString();
    return true;
}

bool readOptionalNumber(const JSONValue::Object &object, const char *key, std::optional<double> &out)
{
    const JSONValue *value = present(object, key);
    if (!value)
        return true;
    if (!value->isNumber())
        return false;
    out = value->toNumber();
    return true;
}

void putString(JSONValue::Object &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object.emplace(QString::fromLatin1(key), JSONValue::string(*value));
}

void putNumber(JSONValue::Object &object, const char *key, const std::optional<double> &value)
{
    if (value)
        object.emplace(QString::fromLatin1(key), JSONValue::number(*value));
}

} // namespace

JSONValue NowPlaying::toJSON() const
{
    // With no field set this gives an empty object, which fromJSON() accepts and turns back into a
    // NowPlaying without values.
    JSONValue::Object object;
    putString(object, "playback", playback);
    putString(object, "artist", artist);
    putString(object, "album", album);
    putString(object, "track", track);
    return JSONValue::object(std::move(object));
}

std::optional<NowPlaying> NowPlaying::fromJSON(const JSONValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto &object = value.toObject();
    NowPlaying playing;
    if (!readOptionalString(object, "playback", playing.playback) || !readOptionalString(object, "artist", playing.artist)
        || !readOptionalString(object, "album", playing.album) || !readOptionalString(object, "track", playing.track))
        return std::nullopt;
    return playing;
}

bool NowPlaying::operator==(const NowPlaying &other) const
{
    using unicode::canonicallyEqual;
    // Text goes through canonicallyEqual because QString's own == compares code units, under which
    // a precomposed accented letter differs from the same letter with a combining accent.
    return canonicallyEqual(playback, other.playback) && canonicallyEqual(artist, other.artist)
        && canonicallyEqual(album, other.album) && canonicallyEqual(track, other.track);
}

JSONValue ReceiverStatus::toJSON() const
{
    // These five members are written unconditionally, and fromJSON() refuses a status that lacks
    // one of them.
    JSONValue::Object object{
        {QStringLiteral("zone"), JSONValue::string(ReceiverAPI::rawValue(zone))},
        {QStringLiteral("power"), JSONValue::string(ReceiverAPI::rawValue(power))},
        {QStringLiteral("volumeDb"), JSONValue::number(volumeDb)},
        {QStringLiteral("mute"), JSONValue::boolean(mute)},
        {QStringLiteral("input"), JSONValue::string(input)},
    };
    putString(object, "soundMode", soundMode);
    putNumber(object, "bass", bass);
    putNumber(object, "treble", treble);
    // The key differs from a scene's, which calls its subwoofer value "sub".
    putNumber(object, "subwoofer", subwoofer);
    if (nowPlaying)
        object.emplace(QStringLiteral("nowPlaying"), nowPlaying->toJSON());
    return JSONValue::object(std::move(object));
}

std::optional<ReceiverStatus> ReceiverStatus::fromJSON(const JSONValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto &object = value.toObject();
    const JSONValue *zone = present(object, "zone");
    const JSONValue *power = present(object, "power");
    const JSONValue *volume = present(object, "volumeDb");
    const JSONValue *mute = present(object, "mute");
    const JSONValue *input = present(object, "input");
    // The null checks must come first, since the type tests dereference the pointers. A "mute" of
    // 1 is refused because it is a number, not a boolean.
    if (!zone || !power || !volume || !mute || !input || !zone->isString() || !power->isString()
        || !volume->isNumber() || !mute->isBool() || !input->isString())
        return std::nullopt;
    const auto zoneValue = ReceiverAPI::zoneFromRaw(zone->toString());
    const auto powerValue = ReceiverAPI::powerStateFromRaw(power->toString());
    // A string of the right type can still be a word that names no zone or power state.
    if (!zoneValue || !powerValue)
        return std::nullopt;

    ReceiverStatus status;
    status.zone = *zoneValue;
    status.power = *powerValue;
    status.volumeDb = volume->toNumber();
    status.mute = mute->toBool();
    status.input = input->toString();
    if (!readOptionalString(object, "soundMode", status.soundMode) || !readOptionalNumber(object, "bass", status.bass)
        || !readOptionalNumber(object, "treble", status.treble)
        || !readOptionalNumber(object, "subwoofer", status.subwoofer))
        return std::nullopt;
    if (const JSONValue *playing = present(object, "nowPlaying")) {
        status.nowPlaying = NowPlaying::fromJSON(*playing);
        // A member that is present but malformed, such as {"track": 7}, refuses the whole status
        // instead of being dropped. A null "nowPlaying" does not get here and leaves the field
        // empty.
        if (!status.nowPlaying)
            return std::nullopt;
    }
    return status;
}

bool ReceiverStatus::operator==(const ReceiverStatus &other) const
{
    using unicode::canonicallyEqual;
    // Numbers are compared exactly, without a tolerance: -30.0 and -30.5 differ, and a status
    // whose volume is not-a-number is unequal even to itself. Two absent optional values count as
    // equal, an absent and a present one do not. A new field must be added here by hand.
    return zone == other.zone && power == other.power && volumeDb == other.volumeDb && mute == other.mute
        && canonicallyEqual(input, other.input) && canonicallyEqual(soundMode, other.soundMode) && bass == other.bass && treble == other.treble
        && subwoofer == other.subwoofer && nowPlaying == other.nowPlaying;
}

} // namespace tw
