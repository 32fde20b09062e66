#pragma once
// How scenes read in the settings window: a scene's one-line summary, and the checklist rows
// that the save-scene sheet builds from the receiver's current status.
#include "ReceiverAPI/ReceiverScene.h"
#include "ReceiverAPI/ReceiverStatus.h"

#include <QList>
#include <QSet>
#include <QString>

namespace tw {

// "+" for a value above zero (before rounding), then the half-dB text: "+2.0", "0.0", "-1.5".
QString signedDecibelText(double x);
// The present parts in order (zone, power, input, sound mode, volume, bass, treble, sub),
// joined with " · "; empty when the scene holds nothing but its name.
QString sceneSummary(const ReceiverScene &scene);

struct SceneField {
    QString key;
    QString label;
    QString value;
    bool operator==(const SceneField &) const = default;
};

// The rows a status offers: power, input and volume always; sound mode, bass, treble and
// subwoofer when the status has them.
QList<SceneField> sceneFields(const ReceiverStatus &status);
// The keys ticked when the sheet opens.
QSet<QString> defaultSceneKeys();
// A scene named name, in the status's zone, with the status's values for the included keys.
ReceiverScene sceneFromStatus(const QString &name, const ReceiverStatus &status, const QSet<QString> &include);

} // namespace tw
