#pragma once
// The JSON lines of macaudio-session: the forwarder's observable fields, its counters and its
// last volume settle.

#include "macaudio/MacAudioForwarder.h"

#include <QJsonObject>

namespace tw::tools {

// t (seconds since start), state, text, attempt, note, latency, noSignal; absent values as null.
QJsonObject forwarderLine(const MacAudioForwarder &forwarder, double seconds);
QJsonObject statsJson(const RAOPStats &stats);
QJsonValue settleJson(const std::optional<SettleReport> &report);

} // namespace tw::tools
