/*
 * Converts a scene to two JSON forms, the API's JSONValue and Qt's QJsonObject, and reads it back
 * from Qt's form. Both writers and the reader use the same key constants, so a new field needs a
 * key, a line in each writer and a line in fromJson. Reading checks types and the power and zone
 * words, but not number ranges or whether an input exists.
 */
#include "ReceiverAPI/ReceiverScene.h"

namespace tw {

namespace {

const QString kName = QStringLiteral("name");
const QString kPower = QStringLiteral("power");
const QString kZone = QStringLiteral("zone");
const QString kInput = QStringLiteral("input");
const QString kSoundMode = QStringLiteral("soundMode");
const QString kVolumeDb = QStringLiteral("volumeDb");
const QString kBass = QStringLiteral("bass");
const QString kTreble = QStringLiteral("treble");
const QString kSub = QStringLiteral("sub");

// Reads an optional member: missing or null is absent; a wrong type sets ok to false.
struct Reader {
    const QJsonObject &object;
    // The first complaint; while it is empty, the members read so far were acceptable.
    QString problem;

    bool present(const QString &key) const
    {
        const auto it = object.constFind(key);
        return it != object.constEnd() && !it->isNull();
    }
    std::optional<QString> text(const QString &key)
    {
        if (!present(key))
            return std::nullopt;
        const QJsonValue v = object.value(key);
        if (!v.isString()) {
            fail(QStringLiteral("\"%1\" must be a string.").arg(key));
            return std::nullopt;
        }
        return v.toString();
    }
    std::optional<double> number(const QString &key)
    {
        if (!present(key))
            return std::nullopt;
        const QJsonValue v = object.value(key);
        // Qt reports whole JSON numbers as doubles too, so -30 and -30.5 both pass, while the
        // string "-30" is refused.
        if (!v.isDouble()) {
            fail(QStringLiteral("\"%1\" must be a number.").arg(key));
            return std::nullopt;
        }
        return v.toDouble();
    }
    void fail(QString why)
    {
        // Later complaints are dropped, so the caller is told about the first bad member in
        // reading order.
        if (problem.isEmpty())
            problem = std::move(why);
    }
};

} // namespace

JSONValue ReceiverScene::toJSONValue() const
{
    JSONValue::Object o;
    o.emplace(kName, JSONValue::string(name));
    if (power)
        o.emplace(kPower, JSONValue::string(ReceiverAPI::rawValue(*power)));
    if (zone)
        o.emplace(kZone, JSONValue::string(ReceiverAPI::rawValue(*zone)));
    if (input)
        o.emplace(kInput, JSONValue::string(*input));
    if (soundMode)
        o.emplace(kSoundMode, JSONValue::string(*soundMode));
    if (volumeDb)
        o.emplace(kVolumeDb, JSONValue::number(*volumeDb));
    if (bass)
        o.emplace(kBass, JSONValue::number(*bass));
    if (treble)
        o.emplace(kTreble, JSONValue::number(*treble));
    if (sub)
        o.emplace(kSub, JSONValue::number(*sub));
    return JSONValue::object(std::move(o));
}

QJsonObject ReceiverScene::toJson() const
{
    // Must write the same keys under the same conditions as toJSONValue().
    QJsonObject o;
    o.insert(kName, name);
    if (power)
        o.insert(kPower, ReceiverAPI::rawValue(*power));
    if (zone)
        o.insert(kZone, ReceiverAPI::rawValue(*zone));
    if (input)
        o.insert(kInput, *input);
    if (soundMode)
        o.insert(kSoundMode, *soundMode);
    if (volumeDb)
        o.insert(kVolumeDb, *volumeDb);
    if (bass)
        o.insert(kBass, *bass);
    if (treble)
        o.insert(kTreble, *treble);
    if (sub)
        o.insert(kSub, *sub);
    return o;
}

std::optional<ReceiverScene> ReceiverScene::fromJson(const QJsonValue &value, QString *problem)
{
    auto refuse = [problem](const QString &why) -> std::optional<ReceiverScene> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    if (!value.isObject())
        return refuse(QStringLiteral("a scene must be a JSON object."));
    const QJsonObject object = value.toObject();
    // A missing key gives an undefined value, so missing, null and non-string names are all
    // refused here. An empty string passes.
    if (!object.value(kName).isString())
        return refuse(QStringLiteral("\"name\" must be present and a string."));

    // The reader keeps a reference to object, which must therefore stay in scope until the last
    // member is read.
    Reader reader{object, {}};
    ReceiverScene scene;
    scene.name = object.value(kName).toString();
    if (const auto power = reader.text(kPower)) {
        // An unknown word such as "off" leaves scene.power empty, exactly like an absent key; the
        // explicit fail() is what tells the two apart.
        scene.power = ReceiverAPI::powerStateFromRaw(*power);
        if (!scene.power)
            reader.fail(QStringLiteral("\"power\" must be \"on\" or \"standby\"."));
    }
    if (const auto zone = reader.text(kZone)) {
        scene.zone = ReceiverAPI::zoneFromRaw(*zone);
        if (!scene.zone)
            reader.fail(QStringLiteral("\"zone\" must be \"main\" or \"zone2\"."));
    }
    scene.input = reader.text(kInput);
    scene.soundMode = reader.text(kSoundMode);
    scene.volumeDb = reader.number(kVolumeDb);
    scene.bass = reader.number(kBass);
    scene.treble = reader.number(kTreble);
    scene.sub = reader.number(kSub);
    // Reading goes on after a bad member, and the partly filled scene is discarded here.
    if (!reader.problem.isEmpty())
        return refuse(reader.problem);
    return scene;
}

} // namespace tw
