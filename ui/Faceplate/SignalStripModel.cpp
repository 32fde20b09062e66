/*
 * Turns the store's signal information into the strip's values, and decides how they are lit and
 * read aloud.
 */
#include "ui/Faceplate/SignalStripModel.h"

#include "store/ReceiverStore.h"

namespace tw {

SignalStripValues signalStripValues(const ReceiverStore &store)
{
    return SignalStripValues(store.visibleSignalInfo(), store.shouldFetchSignalInfo());
}

bool readoutLit(const SignalStripValues &values, const QString &value)
{
    // An inactive strip lights no readout, even if a real value is present.
    return values.active && value != kNoSignalValue;
}

QString signalStripLabel(const SignalStripValues &values)
{
    return QStringLiteral("Signal, format ") + values.format + QStringLiteral(", sample rate ") + values.sampleRate +
           QStringLiteral(", bit depth ") + values.bitDepth;
}

} // namespace tw
