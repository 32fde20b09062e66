#pragma once
// Writes reply models back as the receiver would send them: every field under its snake_case
// key, absent fields left out. YXCDecoder reads the result back to an equal value.

#include <QByteArray>
#include <QJsonObject>

namespace tw {

class YXCEncoder {
public:
    // Available for DeviceInfo, ZoneStatus, PlayInfo, NameText, Features, NetworkStatus,
    // SignalInfo (and their parts ToneControl, ActualVolume, IDText, SystemFeatures,
    // InputFeature, ZoneFeatures, RangeStep).
    template <typename T>
    static QJsonObject encodeObject(const T &value);

    // The compact JSON text of encodeObject.
    template <typename T>
    static QByteArray encode(const T &value);
};

} // namespace tw
