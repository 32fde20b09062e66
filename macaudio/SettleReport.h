#pragma once
// SettleReport: what one volume settle saw and did before audio was let through.

#include "macaudio/ReceiverLevel.h"

#include <QList>

#include <optional>

namespace tw {

struct VolumeCorrection {
    qint64 from = 0; // the volume read
    qint64 to = 0;   // the level it was lowered to
    friend bool operator==(const VolumeCorrection &, const VolumeCorrection &) = default;
};

struct SettleReport {
    qint64 allowed = 0;                    // the level the settle worked to
    ReceiverLevel snapshot;                // read before anything was touched
    QList<ReceiverLevel> readings;         // every reading of the settle loop, in order
    QList<VolumeCorrection> corrections;   // one per reading above allowed
    bool remuted = false;                  // the settle muted the receiver again
    std::optional<ReceiverLevel> final;    // the read after the loop

    friend bool operator==(const SettleReport &, const SettleReport &) = default;
};

} // namespace tw
