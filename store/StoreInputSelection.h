#pragma once
// The receiver store's side of the forwarder's input selection: an action that holds the
// store weakly and switches its selected zone (at the moment it runs) to the AirPlay input.

#include "macaudio/AirPlayInputSelection.h"

namespace tw {

class ReceiverStore;

// Runs ReceiverStore::setInput("airplay") while the store exists, else nothing.
AirPlayInputSelection airPlayInputSelection(ReceiverStore &store);

} // namespace tw
