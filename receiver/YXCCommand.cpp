/*
 * Builds the receiver's commands as values and turns them into the relative path and query items
 * that YXCClient::url joins to its base address. A factory sets the kind, the zone where there is
 * one, and the fields that kind uses; path and queryItems later choose by kind_, and isWrite
 * judges the path. A new kind therefore needs a factory, a path and, if it carries values, a case
 * in queryItems. Steps and levels are not range-checked here.
 */
#include "receiver/YXCCommand.h"

#include "receiver/VolumeLevels.h"

#include <charconv>
#include <cmath>

namespace tw {

YXCCommand YXCCommand::getStatus(Zone zone) { return YXCCommand(Kind::getStatus, zone); }
YXCCommand YXCCommand::getSignalInfo(Zone zone) { return YXCCommand(Kind::getSignalInfo, zone); }

YXCCommand YXCCommand::setPower(Zone zone, PowerState power)
{
    YXCCommand command(Kind::setPower, zone);
    command.power_ = power;
    return command;
}

YXCCommand YXCCommand::setVolume(Zone zone, qint64 step)
{
    YXCCommand command(Kind::setVolume, zone);
    command.level_ = step;
    return command;
}

// Keeps dB unrounded until formatDB writes it, so the held value can differ from the one sent;
// commandVolumeDB gives the latter.
YXCCommand YXCCommand::setActualVolume(Zone zone, double dB)
{
    YXCCommand command(Kind::setActualVolume, zone);
    command.dB_ = dB;
    return command;
}

YXCCommand YXCCommand::setMute(Zone zone, bool mute)
{
    YXCCommand command(Kind::setMute, zone);
    command.enabled_ = mute;
    return command;
}

YXCCommand YXCCommand::setInput(Zone zone, const QString &input)
{
    YXCCommand command(Kind::setInput, zone);
    command.id_ = input;
    return command;
}

YXCCommand YXCCommand::setSoundProgram(Zone zone, const QString &program)
{
    YXCCommand command(Kind::setSoundProgram, zone);
    command.id_ = program;
    return command;
}

// An absent argument leaves its item out of the query, which is not the same as zero: a bass of 0
// is sent as "bass=0".
YXCCommand YXCCommand::setToneControl(Zone zone, std::optional<QString> mode,
                                      std::optional<qint64> bass, std::optional<qint64> treble)
{
    YXCCommand command(Kind::setToneControl, zone);
    command.toneMode_ = std::move(mode);
    command.bass_ = bass;
    command.treble_ = treble;
    return command;
}

YXCCommand YXCCommand::setSubwooferVolume(Zone zone, qint64 level)
{
    YXCCommand command(Kind::setSubwooferVolume, zone);
    command.level_ = level;
    return command;
}

YXCCommand YXCCommand::setExtraBass(Zone zone, bool enable)
{
    YXCCommand command(Kind::setExtraBass, zone);
    command.enabled_ = enable;
    return command;
}

YXCCommand YXCCommand::setSurroundAI(Zone zone, bool enable)
{
    YXCCommand command(Kind::setSurroundAI, zone);
    command.enabled_ = enable;
    return command;
}

YXCCommand YXCCommand::setPlayback(PlaybackAction action)
{
    YXCCommand command(Kind::setPlayback);
    command.action_ = action;
    return command;
}

// YXCClient::subscribe also sends this one, with the event port in the request's headers, to
// register for push events.
YXCCommand YXCCommand::getDeviceInfo() { return YXCCommand(Kind::getDeviceInfo); }
YXCCommand YXCCommand::getFeatures() { return YXCCommand(Kind::getFeatures); }
YXCCommand YXCCommand::getNameText() { return YXCCommand(Kind::getNameText); }
YXCCommand YXCCommand::getPlayInfo() { return YXCCommand(Kind::getPlayInfo); }
YXCCommand YXCCommand::getNetworkStatus() { return YXCCommand(Kind::getNetworkStatus); }

namespace {

QString zoneSuffix(YXCCommand::Kind kind)
{
    using K = YXCCommand::Kind;
    switch (kind) {
    case K::getStatus: return QStringLiteral("/getStatus");
    case K::getSignalInfo: return QStringLiteral("/getSignalInfo");
    case K::setPower: return QStringLiteral("/setPower");
    case K::setVolume: return QStringLiteral("/setVolume");
    case K::setActualVolume: return QStringLiteral("/setActualVolume");
    case K::setMute: return QStringLiteral("/setMute");
    case K::setInput: return QStringLiteral("/setInput");
    case K::setSoundProgram: return QStringLiteral("/setSoundProgram");
    case K::setToneControl: return QStringLiteral("/setToneControl");
    case K::setSubwooferVolume: return QStringLiteral("/setSubwooferVolume");
    case K::setExtraBass: return QStringLiteral("/setExtraBass");
    case K::setSurroundAI: return QStringLiteral("/setSurroundAI");
    // Kinds without a zone are answered by path() before it comes here. A zone kind missing above
    // would get the bare zone as its path, and isWrite would take it for a read.
    default: return {};
    }
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Has no slash in front, because the base path it is appended to ends in one. The client also keys
// the turns of commands other than volume by this text, so two writes with equal paths wait for
// each other.
QString YXCCommand::path() const
{
    switch (kind_) {
    case Kind::setPlayback: return QStringLiteral("netusb/setPlayback");
    case Kind::getDeviceInfo: return QStringLiteral("system/getDeviceInfo");
    case Kind::getFeatures: return QStringLiteral("system/getFeatures");
    case Kind::getNameText: return QStringLiteral("system/getNameText");
    case Kind::getPlayInfo: return QStringLiteral("netusb/getPlayInfo");
    case Kind::getNetworkStatus: return QStringLiteral("system/getNetworkStatus");
    default: return rawValue(zone_.value_or(Zone::main)) + zoneSuffix(kind_);
    }
}

// The items reach the URL in the order appended here. Values stay unescaped, as YXCClient::url
// percent-encodes them.
YXCQueryItems YXCCommand::queryItems() const
{
    YXCQueryItems items;
    switch (kind_) {
    case Kind::setPower:
        items.append({QStringLiteral("power"), rawValue(power_)});
        break;
    case Kind::setVolume:
    case Kind::setSubwooferVolume:
        // The subwoofer level travels under the same item name as the zone's volume; only the path
        // tells them apart.
        items.append({QStringLiteral("volume"), QString::number(level_)});
        break;
    case Kind::setActualVolume:
        items.append({QStringLiteral("mode"), QStringLiteral("db")});
        items.append({QStringLiteral("value"), formatDB(dB_)});
        break;
    case Kind::setMute:
    case Kind::setExtraBass:
    case Kind::setSurroundAI:
        items.append({QStringLiteral("enable"), boolText(enabled_)});
        break;
    case Kind::setInput:
        items.append({QStringLiteral("input"), id_});
        break;
    case Kind::setSoundProgram:
        items.append({QStringLiteral("program"), id_});
        break;
    case Kind::setToneControl:
        if (toneMode_)
            items.append({QStringLiteral("mode"), *toneMode_});
        if (bass_)
            items.append({QStringLiteral("bass"), QString::number(*bass_)});
        if (treble_)
            items.append({QStringLiteral("treble"), QString::number(*treble_)});
        break;
    case Kind::setPlayback:
        items.append({QStringLiteral("playback"), rawValue(action_)});
        break;
    default:
        break;
    }
    return items;
}

// Judged by the last piece of the path: "netusb/setPlayback" gives "setPlayback", a write.
// Read-only mode, the order of turns and the joining of like reads depend on this answer, so a
// command that changes the receiver needs a last piece starting with "set"; otherwise read-only
// mode would let it out.
bool YXCCommand::isWrite() const
{
    const QStringList pieces = path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return !pieces.isEmpty() && pieces.last().startsWith(QLatin1String("set"));
}

// The grid runs from 0 dB, not from a scale's minDB: -30.3 / 0.5 is -60.6, which rounds to -61 and
// gives -30.5.
double YXCCommand::onHalfDecibelGrid(double dB)
{
    // Halves away from zero; std::round keeps the sign of a zero.
    return std::round(dB / kVolumeGridDB) * kVolumeGridDB;
}

// std::to_chars ignores the locale, so the decimal mark is a point under any language setting. One
// decimal loses nothing on a 0.5 grid: 4 is written "4.0".
QString YXCCommand::formatDB(double dB)
{
    const double onGrid = onHalfDecibelGrid(dB);
    // Room for the widest double in fixed notation (309 digits, sign, point, decimal).
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, onGrid, std::chars_format::fixed, 1);
    // to_chars writes no terminating zero, so the length comes from its end pointer.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace tw
