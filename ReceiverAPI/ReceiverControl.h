#pragma once
// ReceiverControl: everything an API request does to the receiver goes through this
// interface, which the host application implements over its receiver store.
//
// Every operation but volumeStepDb() is asynchronous and may fail by throwing: an APIError
// reaches the caller with its own status, code and message; any other exception (its
// what() is the description) becomes 502 "receiver_error". Implementations are shared by
// every router and must be safe to call from any thread's coroutine.

#include "ReceiverAPI/APIValues.h"
#include "ReceiverAPI/ReceiverStatus.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

class ReceiverControl {
public:
    virtual ~ReceiverControl() = default;

    // A complete, current status of the zone.
    virtual QCoro::Task<ReceiverStatus> status(ReceiverAPI::Zone zone) = 0;
    virtual QCoro::Task<void> setPower(ReceiverAPI::PowerState power, ReceiverAPI::Zone zone) = 0;
    // db has passed the router's cap, minimum, grid and rate checks. Answers the volume that
    // went to the receiver: db as the command wrote it, or less when the cap was lowered
    // before the command left.
    virtual QCoro::Task<double> setVolume(double db, ReceiverAPI::Zone zone) = 0;
    virtual QCoro::Task<void> stepVolume(VolumeStepDirection direction, ReceiverAPI::Zone zone) = 0;
    virtual QCoro::Task<void> setMute(bool muted, ReceiverAPI::Zone zone) = 0;
    // name is one of inputs(zone), as the name matcher chose it.
    virtual QCoro::Task<void> setInput(QString name, ReceiverAPI::Zone zone) = 0;
    // name is one of soundModes(zone), as the name matcher chose it.
    virtual QCoro::Task<void> setSoundMode(QString name, ReceiverAPI::Zone zone) = 0;
    // At least one value is present; an absent one stays unchanged.
    virtual QCoro::Task<void> setTone(std::optional<double> bass, std::optional<double> treble,
                                      ReceiverAPI::Zone zone) = 0;
    // Called for the main zone only.
    virtual QCoro::Task<void> setSubwoofer(double db, ReceiverAPI::Zone zone) = 0;
    virtual QCoro::Task<void> playback(ReceiverAPI::PlaybackAction action, ReceiverAPI::Zone zone) = 0;
    // Display names in the order the caller should see them.
    virtual QCoro::Task<QStringList> inputs(ReceiverAPI::Zone zone) = 0;
    virtual QCoro::Task<QStringList> soundModes(ReceiverAPI::Zone zone) = 0;
    // The highest volume in dB the API may set in the zone.
    virtual QCoro::Task<double> volumeCapDb(ReceiverAPI::Zone zone) = 0;
    // The size in dB of one up or down step; read without blocking.
    virtual double volumeStepDb() const { return kDefaultVolumeStepDb; }

    static constexpr double kDefaultVolumeStepDb = 0.5;
};

} // namespace tw
