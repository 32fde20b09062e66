#pragma once
// ReceiverLevel: one zone's volume in raw receiver steps and its mute, as the volume safety
// reads them.

#include <QtGlobal>

namespace tw {

struct ReceiverLevel {
    qint64 volume = 0;
    bool mute = false;

    friend bool operator==(const ReceiverLevel &, const ReceiverLevel &) = default;
};

} // namespace tw
