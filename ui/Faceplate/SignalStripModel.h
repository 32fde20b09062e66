#pragma once
// What the signal strip shows: the values of the incoming signal while the zone is fetching
// them, and how a screen reader reads the strip.
#include "receiver/SignalStripValues.h"

namespace tw {

class ReceiverStore;

// Built from the store's visible signal information, active while it fetches it.
SignalStripValues signalStripValues(const ReceiverStore &store);
// A readout is lit while the strip is active and its value is not the placeholder.
bool readoutLit(const SignalStripValues &values, const QString &value);
// "Signal, format Dolby Atmos, sample rate 48 kHz, bit depth 24 bit".
QString signalStripLabel(const SignalStripValues &values);

} // namespace tw
