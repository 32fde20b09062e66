#pragma once
// The texts and lamps of the signal strip under the now-playing panel.

#include "receiver/FormatLight.h"
#include "receiver/SignalInfo.h"

#include <QSet>
#include <QString>

#include <optional>

namespace tw {

// Shown where the receiver gives no value: U+2014 EM DASH.
inline const QString kNoSignalValue = QStringLiteral("\u2014");

struct SignalStripValues {
    SignalStripValues(const std::optional<SignalInfo> &info, bool active);

    bool active = false; // the SIGNAL lamp
    QString format;
    QString sampleRate;
    QString bitDepth;
    QSet<FormatLight> lights;

    friend bool operator==(const SignalStripValues &, const SignalStripValues &) = default;
};

} // namespace tw
