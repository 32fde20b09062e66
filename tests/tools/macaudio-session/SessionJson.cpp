/*
 * Renders the forwarder's state, its counters and its volume settle report as Qt JSON values; it
 * prints nothing and keeps nothing. The three public functions do not depend on each other and
 * lean on the small helpers before them. An object always has the same keys, with null where a
 * value does not apply.
 */
#include "tests/tools/macaudio-session/SessionJson.h"

#include <QJsonArray>

namespace tw::tools {
namespace {

QString caseName(MacAudioForwarder::State::Kind kind)
{
    using Kind = MacAudioForwarder::State::Kind;
    switch (kind) {
    case Kind::preparing:
        return QStringLiteral("preparing");
    case Kind::reconnecting:
        return QStringLiteral("reconnecting");
    case Kind::failed:
        return QStringLiteral("failed");
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::streaming:
        return QStringLiteral("streaming");
    }
    // Reached only for a value that no case lists; the line then carries an empty state.
    return {};
}

// T must be a type QJsonValue can be built from. Only an empty optional becomes null: a held 0 or
// empty string is written as it is.
template <typename T>
QJsonValue orNull(const std::optional<T> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject levelJson(const ReceiverLevel &level)
{
    return {{"volume", double(level.volume)}, {"mute", level.mute}};
}

} // namespace

QJsonObject forwarderLine(const MacAudioForwarder &forwarder, double seconds)
{
    using Kind = MacAudioForwarder::State::Kind;
    const auto &state = forwarder.state();
    // In the other states the text is written as null, whatever state.text still holds.
    const bool hasText = state.kind == Kind::preparing || state.kind == Kind::failed;
    // t is rounded to whole milliseconds: 1.23456 becomes 1234.56, then 1235, then 1.235.
    return {
        {"t", std::round(seconds * 1000) / 1000},
        {"state", caseName(state.kind)},
        {"text", hasText ? QJsonValue(state.text) : QJsonValue(QJsonValue::Null)},
        {"attempt", state.kind == Kind::reconnecting ? QJsonValue(state.attempt) : QJsonValue(QJsonValue::Null)},
        {"note", orNull(forwarder.note())},
        {"latency", orNull(forwarder.playbackLatency())},
        {"noSignal", forwarder.noSignal()},
    };
}

QJsonObject statsJson(const RAOPStats &stats)
{
    // Numbers are passed as doubles, which hold whole counts exactly up to 2^53.
    return {
        {"packetsSent", double(stats.packetsSent)},
        {"retransmitted", double(stats.retransmitted)},
        {"resendRequests", double(stats.resendRequests)},
        {"timingRequests", double(stats.timingRequests)},
        {"syncsSent", double(stats.syncsSent)},
        {"silentFramesPadded", double(stats.silentFramesPadded)},
        {"catchUpSkips", double(stats.catchUpSkips)},
        {"latencyFrames", double(stats.latencyFrames)},
        {"lastTimingRequestAge", orNull(stats.lastTimingRequestAge)},
    };
}

QJsonValue settleJson(const std::optional<SettleReport> &report)
{
    // Without a report the result is null itself, not an object of nulls.
    if (!report)
        return QJsonValue::Null;
    QJsonArray readings;
    for (const ReceiverLevel &level : report->readings)
        readings.append(levelJson(level));
    QJsonArray corrections;
    for (const VolumeCorrection &c : report->corrections)
        corrections.append(QJsonObject{{"from", double(c.from)}, {"to", double(c.to)}});
    // Empty lists stay empty arrays; only final can be null here.
    return QJsonObject{
        {"allowed", double(report->allowed)},
        {"snapshot", levelJson(report->snapshot)},
        {"readings", readings},
        {"corrections", corrections},
        {"remuted", report->remuted},
        {"final", report->final ? QJsonValue(levelJson(*report->final)) : QJsonValue(QJsonValue::Null)},
    };
}

} // namespace tw::tools
