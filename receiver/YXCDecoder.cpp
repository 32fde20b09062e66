/*
 * Turns the bytes of a receiver reply into a model. decode parses the text, requires an object at
 * the top and hands it to readValue, which wraps each JSON object in a FieldReader; readModel then
 * pulls fields through that reader, which calls readValue again for nested values. The path of
 * field names grows with each step down, so a failure thrown deep inside still names its place. A
 * YXCDecodingError ends the whole decode unless a lossy list, a tolerant field or the "system"
 * part of Features catches it on the way up.
 */
#include "receiver/YXCDecoder.h"

#include "receiver/detail/ModelFields.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tw {

// ---- Errors and key spelling ---------------------------------------------------------------

YXCDecodingError::YXCDecodingError(Kind kind, QStringList codingPath)
    : kind_(kind), codingPath_(std::move(codingPath))
{
    // Built once here because what() is noexcept and returns a pointer into this string, which
    // must live as long as the exception.
    what_ = message().toStdString();
}

// A failure at the top level has an empty path, so the quotes are empty: "invalid JSON at ''".
QString YXCDecodingError::message() const
{
    const QString path = YXCDecoder::keyPath(codingPath_);
    switch (kind_) {
    case Kind::missing: return QStringLiteral("missing '%1'").arg(path);
    case Kind::null: return QStringLiteral("null '%1'").arg(path);
    case Kind::typeMismatch: return QStringLiteral("invalid '%1'").arg(path);
    case Kind::corrupt: return QStringLiteral("invalid JSON at '%1'").arg(path);
    }
    return {};
}

YXCError YXCDecoder::readError(const YXCDecodingError &error, const QString &path)
{
    return YXCError::unreadable(path, error.message());
}

// Rethrowing is how the type behind an exception_ptr is found out. The pointer must not be null,
// since std::rethrow_exception requires a real exception.
std::exception_ptr YXCDecoder::readError(std::exception_ptr error, const QString &path)
{
    try {
        std::rethrow_exception(error);
    } catch (const YXCDecodingError &decoding) {
        return std::make_exception_ptr(readError(decoding, path));
    } catch (...) {
        return error;
    }
}

// Each capital gets its own underscore, so "surroundAI" would become "surround_a_i"; field names
// must therefore spell such words as "surroundAi" to match the receiver's key.
QString YXCDecoder::snakeCase(const QString &fieldName)
{
    QString out;
    out.reserve(fieldName.size() + 4);
    for (const QChar c : fieldName) {
        if (c.isUpper()) {
            out += QLatin1Char('_');
            out += c.toLower();
        } else {
            out += c.toLower();
        }
    }
    return out;
}

QString YXCDecoder::keyPath(const QStringList &codingPath)
{
    QStringList keys;
    keys.reserve(codingPath.size());
    for (const QString &key : codingPath)
        keys.append(snakeCase(key));
    return keys.join(QLatin1Char('.'));
}

// Underscores at either end are kept and those inside become capitals: "_tone_control_" gives
// "_toneControl_" and "TONE_CONTROL" gives "toneControl". A key without inner underscores keeps
// its case, so "ID" stays "ID".
QString YXCDecoder::fieldNameForKey(const QString &key)
{
    const qsizetype first = [&] {
        for (qsizetype i = 0; i < key.size(); ++i)
            if (key[i] != QLatin1Char('_'))
                return i;
        return qsizetype(-1);
    }();
    if (first < 0)
        return key; // empty, or nothing but underscores
    qsizetype last = key.size() - 1;
    while (last > first && key[last] == QLatin1Char('_'))
        --last;
    // Most keys have no underscore inside ("power", "_x_"): they are compared as they stand.
    if (!QStringView(key).mid(first, last - first + 1).contains(QLatin1Char('_')))
        return key;
    const QString inner = key.mid(first, last - first + 1);
    // Below 0x80, changing case one character at a time gives the same text as changing whole
    // strings. Beyond it a string may grow, as "ß" becomes "SS" in upper case, so other keys take
    // the word-by-word route.
    if (std::all_of(inner.cbegin(), inner.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        // The receivers' keys are ASCII: one pass, the same result as the words below.
        QString joined;
        joined.reserve(inner.size());
        // Counts the words begun so far; word 0 starts in lower case and later ones with a
        // capital. A run of underscores just sets wordStarts again, so it adds no empty word.
        qsizetype word = -1;
        bool wordStarts = true;
        for (const QChar c : inner) {
            if (c == QLatin1Char('_')) {
                wordStarts = true;
                continue;
            }
            if (wordStarts) {
                ++word;
                wordStarts = false;
                joined += word == 0 ? c.toLower() : c.toUpper();
            } else {
                joined += c.toLower();
            }
        }
        return key.left(first) + joined + key.mid(last + 1);
    }
    const QStringList words = inner.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    QString joined;
    if (words.size() == 1) {
        joined = inner; // no underscores inside: compared as it stands
    } else {
        joined = words.first().toLower();
        for (qsizetype i = 1; i < words.size(); ++i)
            joined += words[i].left(1).toUpper() + words[i].mid(1).toLower();
    }
    return key.left(first) + joined + key.mid(last + 1);
}

// ---- Reading -------------------------------------------------------------------------------

namespace {

using Kind = YXCDecodingError::Kind;

[[noreturn]] void fail(Kind kind, const QStringList &path)
{
    throw YXCDecodingError(kind, path);
}

QStringList appended(const QStringList &path, const QString &key)
{
    QStringList out = path;
    out.append(key);
    return out;
}

// The fields of one JSON object, keyed by the field name each JSON key converts to.
class FieldReader {
public:
    // Two keys can reach the same field, such as "toneControl" and "tone_control". The first one
    // met is kept, and QJsonObject goes through its keys in sorted order, so here "toneControl"
    // wins.
    FieldReader(const QJsonObject &object, QStringList path, bool tolerant)
        : path_(std::move(path)), tolerant_(tolerant)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString field = YXCDecoder::fieldNameForKey(it.key());
            if (!fields_.contains(field))
                fields_.insert(field, it.value());
        }
    }

    const QStringList &path() const { return path_; }
    bool tolerant() const { return tolerant_; }
    bool contains(const QString &name) const { return fields_.contains(name); }
    QJsonValue value(const QString &name) const { return fields_.value(name); }

    template <class T>
    void plain(const char *name, std::optional<T> &out) const;
    template <class T>
    void required(const char *name, T &out) const;
    template <class T>
    void lossy(const char *name, QList<T> &out) const;
    template <class T>
    void lossy(const char *name, std::optional<QList<T>> &out) const;
    template <class T>
    void lossyIfPresent(const char *name, std::optional<QList<T>> &out) const;

private:
    QHash<QString, QJsonValue> fields_;
    // Where this object sits below the top level; the methods append the field's name to it before
    // reading, for use in errors.
    QStringList path_;
    // Makes plain treat an unreadable value as absent. It is passed on to nested objects, but
    // required fields still throw.
    bool tolerant_;
};

// Models with reading rules beyond their field list; the rest read their field list.
void readModel(const FieldReader &r, IDText &m);
void readModel(const FieldReader &r, RangeStep &m);
void readModel(const FieldReader &r, ZoneFeatures &m);
void readModel(const FieldReader &r, Features &m);
void readModel(const FieldReader &r, YXCDecoder::Envelope &m);
// Overload resolution prefers the non-template functions above for their exact types, so this one
// serves the remaining models. A model that needs its own rules must have its overload declared up
// there, before the templates that call it.
template <class T>
void readModel(const FieldReader &r, T &m)
{
    detail::describe(r, m);
}

// Reads one non-null value of type T at path.
template <class T>
T readValue(const QJsonValue &value, const QStringList &path, bool tolerant);

// Accepts 5 and 5.0, which are the same number, but reports 5.5 as corrupt. The upper bound is
// exclusive because 2^63 is a double but not a qint64, and casting it would be undefined.
template <>
qint64 readValue<qint64>(const QJsonValue &value, const QStringList &path, bool)
{
    if (!value.isDouble())
        fail(Kind::typeMismatch, path);
    const double number = value.toDouble();
    // A number with a fraction, or beyond 64 bits, does not fit an integer field.
    if (!std::isfinite(number) || number != std::trunc(number)
        || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
        fail(Kind::corrupt, path);
    // A double holds whole numbers exactly only up to 2^53, so 9007199254740993 would lose its
    // last digit; toInteger keeps it. The minimum serves as the "no integer" mark, and if the
    // value really is the minimum the cast gives the same result.
    const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
    return exact != std::numeric_limits<qint64>::min() ? exact : static_cast<qint64>(number);
}

// JSON does not separate whole numbers from fractions, so a plain 1 is accepted here and read as
// 1.0.
template <>
double readValue<double>(const QJsonValue &value, const QStringList &path, bool)
{
    if (!value.isDouble())
        fail(Kind::typeMismatch, path);
    const double number = value.toDouble();
    if (!std::isfinite(number))
        fail(Kind::corrupt, path);
    return number;
}

template <>
bool readValue<bool>(const QJsonValue &value, const QStringList &path, bool)
{
    if (!value.isBool())
        fail(Kind::typeMismatch, path);
    return value.toBool();
}

template <>
QString readValue<QString>(const QJsonValue &value, const QStringList &path, bool)
{
    if (!value.isString())
        fail(Kind::typeMismatch, path);
    return value.toString();
}

// Anything that is not one of the four basic types above is read as a model from a JSON object.
// The model starts from its default values, and a throw from readModel discards it.
template <class T>
T readValue(const QJsonValue &value, const QStringList &path, bool tolerant)
{
    if (!value.isObject())
        fail(Kind::typeMismatch, path);
    const FieldReader reader(value.toObject(), path, tolerant);
    T model{};
    readModel(reader, model);
    return model;
}

// A required value: missing, null or of the wrong type fails.
template <class T>
T readRequired(const QJsonValue &value, const QStringList &path, bool tolerant)
{
    if (value.isNull() || value.isUndefined())
        fail(Kind::null, path);
    return readValue<T>(value, path, tolerant);
}

// Reads an array element by element; elements that cannot be read are skipped. Fails
// (for the caller to catch) when the value is not an array.
template <class T>
QList<T> readLossyArray(const QJsonValue &value, const QStringList &path, bool tolerant)
{
    // A null element counts as unreadable too, because readRequired refuses it. Read as integers,
    // [1, "a", null, 3] gives [1, 3], with the order kept.
    if (!value.isArray())
        fail(Kind::typeMismatch, path);
    const QJsonArray array = value.toArray();
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        try {
            out.append(readRequired<T>(array.at(i), path, tolerant));
        } catch (const YXCDecodingError &) {
            // skipped
        }
    }
    return out;
}

// Missing and null both mean absent. The old content is cleared first, so a value left over from
// earlier cannot survive a failed read; outside tolerant mode the failure then goes on to the
// caller.
template <class T>
void FieldReader::plain(const char *name, std::optional<T> &out) const
{
    const QString key = QString::fromLatin1(name);
    out.reset();
    const QJsonValue value = fields_.value(key);
    if (value.isNull() || value.isUndefined())
        return;
    try {
        out = readValue<T>(value, appended(path_, key), tolerant_);
    } catch (const YXCDecodingError &) {
        if (!tolerant_)
            throw;
    }
}

// Looking for the key first is what separates "missing" from "null", since a lookup of an absent
// key also yields a null value.
template <class T>
void FieldReader::required(const char *name, T &out) const
{
    const QString key = QString::fromLatin1(name);
    if (!fields_.contains(key))
        fail(Kind::missing, appended(path_, key));
    out = readRequired<T>(fields_.value(key), appended(path_, key), tolerant_);
}

// An absent key gives a null value, which readLossyArray rejects like any other non-array, so all
// these cases end in the same catch with the list empty.
template <class T>
void FieldReader::lossy(const char *name, QList<T> &out) const
{
    const QString key = QString::fromLatin1(name);
    out.clear();
    try {
        out = readLossyArray<T>(fields_.value(key), appended(path_, key), tolerant_);
    } catch (const YXCDecodingError &) {
        // absent, null or not an array: an empty list
    }
}

// The result is always engaged: an absent key gives an empty list, not nullopt. Use lossyIfPresent
// where the difference matters.
template <class T>
void FieldReader::lossy(const char *name, std::optional<QList<T>> &out) const
{
    QList<T> list;
    lossy(name, list);
    out = std::move(list);
}

// Absent key gives nullopt; a key that is present but null or not an array gives an engaged, empty
// list.
template <class T>
void FieldReader::lossyIfPresent(const char *name, std::optional<QList<T>> &out) const
{
    if (!fields_.contains(QString::fromLatin1(name))) {
        out.reset();
        return;
    }
    lossy(name, out);
}

// Without a text the id stands in for it, so {"id":"hdmi1"} gets the text "hdmi1". An empty text
// is kept as it is.
void readModel(const FieldReader &r, IDText &m)
{
    r.required("id", m.id);
    std::optional<QString> text;
    r.plain("text", text);
    m.text = text.value_or(m.id);
}

// The bounds count only as a pair: with a max of 161 and no min, both become 0. A missing step
// becomes 1.
void readModel(const FieldReader &r, RangeStep &m)
{
    r.required("id", m.id);
    std::optional<double> min, max, step;
    r.plain("min", min);
    r.plain("max", max);
    r.plain("step", step);
    const bool bounded = min.has_value() && max.has_value();
    m.min = bounded ? *min : 0.0;
    m.max = bounded ? *max : 0.0;
    m.step = step.value_or(1.0);
}

bool isKnownRangeStepID(const QString &id)
{
    for (const char *known : kKnownRangeStepIDs)
        if (id == QLatin1String(known))
            return true;
    return false;
}

void readModel(const FieldReader &r, ZoneFeatures &m)
{
    detail::describe(r, m);
    // Entries with an id outside kKnownRangeStepIDs are dropped after reading, so later code does
    // not meet them.
    m.rangeStep.removeIf([](const RangeStep &step) { return !isKnownRangeStepID(step.id); });
}

// This overload does not go through detail::describe, so a field added to Features must be read
// here as well. Zones with an id that zoneFromRawValue does not know are dropped, and of two with
// the same id the first stays.
void readModel(const FieldReader &r, Features &m)
{
    r.plain("responseCode", m.responseCode);
    // A "system" part that is missing, null or unreadable in a strict field falls back to
    // defaults, so the zones can still be used.
    try {
        r.required("system", m.system);
    } catch (const YXCDecodingError &) {
        m.system = SystemFeatures{};
    }
    QList<ZoneFeatures> zones;
    r.lossy("zone", zones);
    m.zone.clear();
    for (const ZoneFeatures &zone : zones) {
        if (!zoneFromRawValue(zone.id))
            continue;
        const bool seen = std::any_of(m.zone.cbegin(), m.zone.cend(),
                                      [&](const ZoneFeatures &kept) { return kept.id == zone.id; });
        if (!seen)
            m.zone.append(zone);
    }
}

void readModel(const FieldReader &r, YXCDecoder::Envelope &m)
{
    r.required("responseCode", m.responseCode);
}

// The top-level JSON value of a reply; a failure to parse names the empty key path.
QJsonValue parseDocument(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error == QJsonParseError::NoError) {
        if (document.isObject())
            return document.object();
        return document.array();
    }
    // A lone scalar is valid JSON that is not an object: report it as the wrong type.
    QJsonParseError wrappedError{};
    // Put in brackets, a lone 42 parses as [42] and comes back as 42, which decodeTopLevel then
    // reports as a wrong type instead of corrupt. The size check keeps out empty input, which
    // gives [], and text such as 1,2.
    const QJsonDocument wrapped =
        QJsonDocument::fromJson(QByteArray("[") + data + QByteArray("]"), &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError && wrapped.isArray()
        && wrapped.array().size() == 1)
        return wrapped.array().at(0);
    fail(Kind::corrupt, {});
}

template <class T>
T decodeTopLevel(const QByteArray &data, bool tolerant)
{
    const QJsonValue root = parseDocument(data);
    if (!root.isObject())
        fail(Kind::typeMismatch, {});
    return readValue<T>(root, {}, tolerant);
}

} // namespace

template <typename T>
T YXCDecoder::decode(const QByteArray &data)
{
    // Signal information is read field by field: a field of the wrong type is simply absent.
    constexpr bool tolerant = std::is_same_v<T, SignalInfo>;
    return decodeTopLevel<T>(data, tolerant);
}

// The template body is in this source file, so other files can link only against the types
// instantiated here; a new reply model needs its own line.
template SignalInfo YXCDecoder::decode<SignalInfo>(const QByteArray &);

template DeviceInfo YXCDecoder::decode<DeviceInfo>(const QByteArray &);
template ZoneStatus YXCDecoder::decode<ZoneStatus>(const QByteArray &);
template PlayInfo YXCDecoder::decode<PlayInfo>(const QByteArray &);
template NameText YXCDecoder::decode<NameText>(const QByteArray &);
template Features YXCDecoder::decode<Features>(const QByteArray &);
template NetworkStatus YXCDecoder::decode<NetworkStatus>(const QByteArray &);
template YXCDecoder::Envelope YXCDecoder::decode<YXCDecoder::Envelope>(const QByteArray &);

} // namespace tw
