#pragma once
// Reply of system/getFeatures: the receiver's inputs, zones and their ranges.

#include "receiver/VolumeScale.h"
#include "receiver/Zone.h"

#include <QList>
#include <QString>

#include <optional>

namespace tw {

// What a zone may offer, as its function list names it; tone control and subwoofer volume
// also have a range of that name.
enum class ZoneFunction {
    actualVolume,
    extraBass,
    surroundAI,
    signalInfo,
    soundProgram,
    pureDirect,
    enhancer,
    toneControl,
    subwooferVolume,
};
QString rawValue(ZoneFunction function);

struct RangeStep {
    QString id;
    double min = 0.0;
    double max = 0.0;
    double step = 1.0;

    friend bool operator==(const RangeStep &, const RangeStep &) = default;
};

struct InputFeature {
    QString id;
    std::optional<bool> distributionEnable;
    std::optional<bool> renameEnable;
    std::optional<bool> accountEnable;
    std::optional<QString> playInfoType;

    // What plays on the input is read from netusb/getPlayInfo.
    bool isNetUSB() const;

    friend bool operator==(const InputFeature &, const InputFeature &) = default;
};

struct SystemFeatures {
    QList<QString> funcList;
    std::optional<qint64> zoneNum;
    QList<InputFeature> inputList;

    friend bool operator==(const SystemFeatures &, const SystemFeatures &) = default;
};

struct ZoneFeatures {
    QString id;
    QList<QString> funcList;
    QList<QString> inputList;
    std::optional<QList<QString>> soundProgramList;
    std::optional<QList<QString>> toneControlModeList;
    QList<RangeStep> rangeStep; // only the known ids, in reply order

    // The first range step with this id ("volume", "actual_volume_db", ...).
    std::optional<RangeStep> rangeStepWithID(const QString &id) const;
    // The zone's volume scale; absent when it offers no usable "actual_volume_db" step.
    std::optional<VolumeScale> volumeScale() const;
    // The function list names the function.
    bool supports(ZoneFunction function) const;
    // The range of a control with one (tone control, subwoofer volume).
    std::optional<RangeStep> rangeOf(ZoneFunction function) const { return rangeStepWithID(rawValue(function)); }
    // The tone mode that tone levels are sent with: "manual" where the zone lists it, else none
    // (the receiver keeps its mode).
    std::optional<QString> toneControlMode() const;

    friend bool operator==(const ZoneFeatures &, const ZoneFeatures &) = default;
};

struct Features {
    std::optional<qint64> responseCode;
    SystemFeatures system;
    QList<ZoneFeatures> zone; // "main" and "zone2" only, each at most once

    std::optional<ZoneFeatures> zoneFeatures(Zone zone) const;
    std::optional<InputFeature> inputFeature(const QString &id) const;
    // The zones named by the zone list, in list order.
    QList<Zone> zones() const;

    friend bool operator==(const Features &, const Features &) = default;
};

// The range-step ids that decoding keeps.
inline constexpr const char *kKnownRangeStepIDs[] = {
    "volume",      "actual_volume_db", "actual_volume_numeric", "tone_control",
    "subwoofer_volume", "dialogue_level", "dialogue_lift", "balance", "dts_dialogue_control"};

} // namespace tw
