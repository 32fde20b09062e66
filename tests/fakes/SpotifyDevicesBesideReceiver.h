#pragma once
// Spotify's device list beside a fake receiver, as Spotify shows it: the receiver appears (named
// after its network name) only while its main zone is on the "spotify" input.
#include "tests/fakes/FakeReceiver.h"

#include <QByteArray>
#include <QJsonArray>

#include <functional>

namespace tw::test {

inline constexpr auto kStandInReceiverDeviceID = "avr-1";

// The reply of GET /v1/me/player/devices: the receiver first (id kStandInReceiverDeviceID, not
// active) while it is on Spotify, then `others` in order.
std::function<QByteArray()> devicesBesideReceiver(const FakeReceiver &receiver, QJsonArray others);

} // namespace tw::test
