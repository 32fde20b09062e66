#pragma once
// ReceiverScene: a named set of receiver settings that the API stores once and applies later.
// Every field but the name is optional; an absent field leaves that setting alone.

#include "ReceiverAPI/APIValues.h"
#include "ReceiverAPI/JSONValue.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tw {

struct ReceiverScene {
    QString name;
    std::optional<ReceiverAPI::PowerState> power;
    std::optional<ReceiverAPI::Zone> zone; // absent: the zone of the request that runs it
    std::optional<QString> input;          // display name of the input
    std::optional<QString> soundMode;      // display name of the sound mode
    std::optional<double> volumeDb;
    std::optional<double> bass;
    std::optional<double> treble;
    std::optional<double> sub;

    // Field by field; numbers compare numerically (not-a-number equals nothing).
    bool operator==(const ReceiverScene &) const = default;

    // "name" always, each optional key only when present (never null).
    JSONValue toJSONValue() const;
    QJsonObject toJson() const;

    // "name" must be a string; other keys may be missing or null; "power" must be "on" or
    // "standby", "zone" "main" or "zone2"; numbers integral or fractional; other keys are
    // ignored. Absent (with *problem saying why) for anything else.
    static std::optional<ReceiverScene> fromJson(const QJsonValue &value, QString *problem = nullptr);
};

} // namespace tw
