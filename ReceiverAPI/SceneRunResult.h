#pragma once
// SceneRunResult: what running a scene did: the scene, the zone and the steps applied in order.

#include "ReceiverAPI/APIValues.h"

#include <QString>
#include <QStringList>

namespace tw {

struct SceneRunResult {
    QString scene;
    ReceiverAPI::Zone zone = ReceiverAPI::Zone::main;
    QStringList applied;

    bool operator==(const SceneRunResult &) const = default;
};

} // namespace tw
