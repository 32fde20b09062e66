#include "receiver/YXCEvent.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace tw {
namespace {

// Play positions are seconds; a 32-bit range is far beyond any track.
constexpr qint64 kMaxPlayTimeSeconds = std::numeric_limits<qint32>::max();
constexpr qint64 kMinPlayTimeSeconds = std::numeric_limits<qint32>::min();

std::optional<QString> stringValue(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A number or Boolean as an integer with the fraction dropped, when it lies in [min, max].
std::optional<qint64> integerValue(const QJsonObject &object, const char *key, qint64 min,
                                   qint64 max)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (!value.isDouble())
        return std::nullopt;
    const double number = std::trunc(value.toDouble());
    if (!std::isfinite(number) || number < static_cast<double>(min)
        || number > static_cast<double>(max))
        return std::nullopt;
    return static_cast<qint64>(number);
}

// How a field takes a number as a Boolean.
enum class NumberAsBool {
    anyWhole,  // 0 is false, every other whole number true ("mute", "extra_bass")
    zeroOrOne,  // only 1 (true) and 0 (false); any other number counts as missing
};

// A Boolean, or a number read by the field's rule. A fraction, or a number too large to be a
// whole number of the receiver, counts as missing.
std::optional<bool> boolValue(const QJsonObject &object, const char *key, NumberAsBool rule)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isBool())
        return value.toBool();
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (rule == NumberAsBool::zeroOrOne) {
        if (number == 1.0 || number == 0.0)
            return number == 1.0;
        return std::nullopt;
    }
    constexpr double kLimit = 9.0e15; // within the exactly representable whole numbers
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > kLimit)
        return std::nullopt;
    return number != 0.0;
}

YXCEvent::ZoneChange zoneChange(const QJsonObject &object)
{
    YXCEvent::ZoneChange change;
    change.power = stringValue(object, "power");
    change.input = stringValue(object, "input");
    change.volume = integerValue(object, "volume", 0, kMaxEventVolumeStep);
    change.mute = boolValue(object, "mute", NumberAsBool::anyWhole);
    change.soundProgram = stringValue(object, "sound_program");
    change.extraBass = boolValue(object, "extra_bass", NumberAsBool::anyWhole);
    change.surroundAi = boolValue(object, "surround_ai", NumberAsBool::zeroOrOne);
    change.statusUpdated =
        boolValue(object, "status_updated", NumberAsBool::zeroOrOne).value_or(false);
    return change;
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether the bytes can hold a JSON object at all: after a byte-order mark the reader skips
// and any white space, the first byte opens an object and the last closes one. A flood of
// anything else is turned away without building a document.
bool mayBeJsonObject(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    while (!bytes.isEmpty() && isJsonSpace(bytes.front()))
        bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && isJsonSpace(bytes.back()))
        bytes.chop(1);
    return bytes.size() >= 2 && bytes.front() == '{' && bytes.back() == '}';
}

} // namespace

std::optional<YXCEvent> YXCEvent::parse(const QByteArray &bytes)
{
    if (!mayBeJsonObject(bytes))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();

    YXCEvent event;
    event.deviceID = stringValue(top, "device_id");
    for (Zone zone : kAllZones) {
        const QJsonValue value = top.value(rawValue(zone));
        if (value.isObject())
            event.zones.emplace(zone, zoneChange(value.toObject()));
    }
    if (const QJsonValue netusb = top.value(QLatin1String("netusb")); netusb.isObject()) {
        const QJsonObject object = netusb.toObject();
        NetUSBChange change;
        change.playTime = integerValue(object, "play_time", kMinPlayTimeSeconds,
                                       kMaxPlayTimeSeconds);
        change.playInfoUpdated =
            boolValue(object, "play_info_updated", NumberAsBool::zeroOrOne).value_or(false);
        event.netusb = change;
    }
    if (const QJsonValue system = top.value(QLatin1String("system")); system.isObject()) {
        event.nameTextUpdated = boolValue(system.toObject(), "name_text_updated",
                                          NumberAsBool::zeroOrOne)
                                    .value_or(false);
    }
    return event;
}

std::set<YXCEvent::Refresh> YXCEvent::refreshes() const
{
    std::set<Refresh> due;
    for (const auto &[zone, change] : zones) {
        if (change.statusUpdated || change.volume)
            due.insert(Refresh::status(zone));
        if (change.input)
            due.insert(Refresh::playInfo());
    }
    if (netusb && netusb->playInfoUpdated)
        due.insert(Refresh::playInfo());
    if (nameTextUpdated)
        due.insert(Refresh::names());
    return due;
}

namespace {

template <typename T>
void takeLater(std::optional<T> &value, const std::optional<T> &later)
{
    if (later)
        value = later;
}

} // namespace

void YXCEvent::merge(const YXCEvent &later)
{
    takeLater(deviceID, later.deviceID);
    for (const auto &[zone, change] : later.zones) {
        ZoneChange &merged = zones[zone];
        takeLater(merged.power, change.power);
        takeLater(merged.input, change.input);
        takeLater(merged.volume, change.volume);
        takeLater(merged.mute, change.mute);
        takeLater(merged.soundProgram, change.soundProgram);
        takeLater(merged.extraBass, change.extraBass);
        takeLater(merged.surroundAi, change.surroundAi);
        merged.statusUpdated = merged.statusUpdated || change.statusUpdated;
    }
    if (later.netusb) {
        NetUSBChange &merged = netusb ? *netusb : netusb.emplace();
        takeLater(merged.playTime, later.netusb->playTime);
        merged.playInfoUpdated = merged.playInfoUpdated || later.netusb->playInfoUpdated;
    }
    nameTextUpdated = nameTextUpdated || later.nameTextUpdated;
}

} // namespace tw
