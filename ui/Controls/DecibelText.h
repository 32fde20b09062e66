#pragma once
// How the faceplate writes decibels: the half-dB text of volumes and the cap ("-32.5"), and
// the signed text of tone levels counted in the receiver's half-decibel units ("+1.5 dB").
#include <QString>

#include <QtGlobal>

namespace tw {

// v rounded to the nearest half decibel (halves away from zero), written "%.1f".
QString halfDecibelText(double v);
// A tone or subwoofer level L (raw units of half a decibel) as "+1.5 dB", "0.0 dB", "-6.0 dB".
QString toneLevelText(qint64 level);

} // namespace tw
