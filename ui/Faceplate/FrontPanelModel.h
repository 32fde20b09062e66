#pragma once
// What the front-panel display shows for the selected zone: NOT CONNECTED, STANDBY or the
// live display with its lamps, the input and volume, the sound program, the playing track
// and the incoming signal; and how the track line scrolls when it is too long.
#include <QList>
#include <QString>

#include <optional>

namespace tw {

class ReceiverStore;

struct FrontPanelLamp {
    QString text;
    bool lit = false;
    QString accessibleLabel() const; // "MAIN, on"
    friend bool operator==(const FrontPanelLamp &, const FrontPanelLamp &) = default;
};

struct FrontPanelState {
    enum class Mode { notConnected, standby, live };
    Mode mode = Mode::notConnected;
    QList<FrontPanelLamp> zoneLamps;     // MAIN, ZONE2
    QList<FrontPanelLamp> functionLamps; // PURE DIRECT, ENHANCER, EXTRA BASS, SURROUND:AI as offered
    QString inputText;
    QString volumeText;
    QString programText;
    QString trackText;
    bool showsSignal = false;
    std::optional<QString> formatText;
    QString rateAndDepthText;
    QList<FrontPanelLamp> formatLamps;   // DOLBY, ATMOS, DTS, DTS:X, PCM

    QString stateWord() const; // "NOT CONNECTED", "STANDBY"; empty when live
    QString lineLabel() const; // "Input …, volume …, format …"
    friend bool operator==(const FrontPanelState &, const FrontPanelState &) = default;
};

FrontPanelState frontPanelState(const ReceiverStore &store);

// The track line's scroll: rest 2 s, move at 35 points a second until the end shows, rest
// 3 s, start again. overflow: how much wider the text is than its room, in points.
struct MarqueeMotion {
    static constexpr double kSpeed = 35.0;
    static constexpr double kLeadRest = 2.0;
    static constexpr double kTailRest = 3.0;

    static double cycle(double overflow);
    // The shift towards the leading edge after elapsed seconds (negative counts as 0).
    static double shift(double overflow, double elapsed);
};

} // namespace tw
