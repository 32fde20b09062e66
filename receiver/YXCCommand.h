#pragma once
// One request of the receiver's HTTP JSON control interface: its path below
// "/YamahaExtendedControl/v1/", its query items, and whether it changes the receiver.

#include "receiver/PlaybackAction.h"
#include "receiver/PowerState.h"
#include "receiver/Zone.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tw {

class VolumeScale;

// Query items in order, as name/value pairs, unescaped.
using YXCQueryItems = QList<std::pair<QString, QString>>;

class YXCCommand {
public:
    // The requests, in declaration order.
    enum class Kind {
        getStatus,
        getSignalInfo,
        setPower,
        setVolume,
        setActualVolume,
        setMute,
        setInput,
        setSoundProgram,
        setToneControl,
        setSubwooferVolume,
        setExtraBass,
        setSurroundAI,
        setPlayback,
        getDeviceInfo,
        getFeatures,
        getNameText,
        getPlayInfo,
        getNetworkStatus,
    };

    static YXCCommand getStatus(Zone zone);
    static YXCCommand getSignalInfo(Zone zone);
    static YXCCommand setPower(Zone zone, PowerState power);
    static YXCCommand setVolume(Zone zone, qint64 step);
    static YXCCommand setActualVolume(Zone zone, double dB);
    static YXCCommand setMute(Zone zone, bool mute);
    static YXCCommand setInput(Zone zone, const QString &input);
    static YXCCommand setSoundProgram(Zone zone, const QString &program);
    static YXCCommand setToneControl(Zone zone, std::optional<QString> mode,
                                     std::optional<qint64> bass, std::optional<qint64> treble);
    static YXCCommand setSubwooferVolume(Zone zone, qint64 level);
    static YXCCommand setExtraBass(Zone zone, bool enable);
    static YXCCommand setSurroundAI(Zone zone, bool enable);
    static YXCCommand setPlayback(PlaybackAction action);
    static YXCCommand getDeviceInfo();
    static YXCCommand getFeatures();
    static YXCCommand getNameText();
    static YXCCommand getPlayInfo();
    static YXCCommand getNetworkStatus();

    Kind kind() const { return kind_; }
    // The zone of the twelve zone commands; absent for the six others.
    std::optional<Zone> zone() const { return zone_; }

    // Payloads; each is meaningful only for the commands named.
    PowerState power() const { return power_; }                 // setPower
    qint64 level() const { return level_; }                     // setVolume, setSubwooferVolume
    double dB() const { return dB_; }                           // setActualVolume
    bool enabled() const { return enabled_; }                   // setMute, setExtraBass, setSurroundAI
    const QString &id() const { return id_; }                   // setInput, setSoundProgram
    const std::optional<QString> &toneMode() const { return toneMode_; } // setToneControl
    std::optional<qint64> bass() const { return bass_; }        // setToneControl
    std::optional<qint64> treble() const { return treble_; }    // setToneControl
    PlaybackAction playbackAction() const { return action_; }   // setPlayback

    // The request path below "/YamahaExtendedControl/v1/", without a leading "/".
    QString path() const;
    // The query items, in order; empty for commands without parameters.
    YXCQueryItems queryItems() const;
    // True when the command changes the receiver (its last path piece begins with "set").
    bool isWrite() const;

    // The command with its volume held at or below maxDB through the zone's volume scale
    // (scale may be absent when the features are not known). Other commands are unchanged.
    YXCCommand cappedVolume(const std::optional<VolumeScale> &scale, double maxDB) const;

    // A dB value on the 0.5 dB grid written with one decimal, locale-independent ("-0.0" kept).
    static QString formatDB(double dB);
    // The value formatDB writes: the nearest 0.5 dB grid value, halves away from zero.
    static double onHalfDecibelGrid(double dB);

    friend bool operator==(const YXCCommand &, const YXCCommand &) = default;

private:
    explicit YXCCommand(Kind kind, std::optional<Zone> zone = std::nullopt)
        : kind_(kind), zone_(zone)
    {
    }

    Kind kind_;
    std::optional<Zone> zone_;
    PowerState power_ = PowerState::on;
    qint64 level_ = 0;
    double dB_ = 0.0;
    bool enabled_ = false;
    QString id_;
    std::optional<QString> toneMode_;
    std::optional<qint64> bass_;
    std::optional<qint64> treble_;
    PlaybackAction action_ = PlaybackAction::play;
};

} // namespace tw
