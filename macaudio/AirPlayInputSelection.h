#pragma once
// AirPlayInputSelection: the action the forwarder runs to put the receiver on its AirPlay
// input. The receiver store builds it (store/StoreInputSelection.h) over a weak reference to
// itself, so the forwarder reaches the store without linking it; the action returns at once,
// reports nothing, and does nothing once the store is gone.

#include <functional>

namespace tw {

using AirPlayInputSelection = std::function<void()>;

// The receiver's input id of its AirPlay input.
inline constexpr auto kAirPlayInputID = "airplay";

} // namespace tw
