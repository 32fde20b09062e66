#pragma once
// StoreReceiverControl: carries out every ReceiverControl operation of the local API and the
// intents on the receiver store, on the main thread: it loads the receiver's records when
// missing and caps volume to the user's maximum at the moment of sending.

#include "automation/CallerCommands.h"
#include "store/WriteGate.h"
#include "ReceiverAPI/ReceiverControl.h"
#include "receiver/YXCCommand.h"
#include "receiver/Zone.h"

#include <QPointer>

#include <chrono>
#include <exception>
#include <map>
#include <optional>

namespace tw {

class ReceiverStore;

class StoreReceiverControl : public ReceiverControl {
public:
    explicit StoreReceiverControl(ReceiverStore &store);

    ReceiverStore &store() const { return *store_; }

    QCoro::Task<ReceiverStatus> status(ReceiverAPI::Zone zone) override;
    QCoro::Task<void> setPower(ReceiverAPI::PowerState power, ReceiverAPI::Zone zone) override;
    QCoro::Task<double> setVolume(double db, ReceiverAPI::Zone zone) override;
    QCoro::Task<void> stepVolume(VolumeStepDirection direction, ReceiverAPI::Zone zone) override;
    QCoro::Task<void> setMute(bool muted, ReceiverAPI::Zone zone) override;
    QCoro::Task<void> setInput(QString name, ReceiverAPI::Zone zone) override;
    QCoro::Task<void> setSoundMode(QString name, ReceiverAPI::Zone zone) override;
    QCoro::Task<void> setTone(std::optional<double> bass, std::optional<double> treble,
                              ReceiverAPI::Zone zone) override;
    QCoro::Task<void> setSubwoofer(double db, ReceiverAPI::Zone zone) override;
    // Addresses the network source; the zone is not used.
    QCoro::Task<void> playback(ReceiverAPI::PlaybackAction action, ReceiverAPI::Zone zone) override;
    QCoro::Task<QStringList> inputs(ReceiverAPI::Zone zone) override;
    QCoro::Task<QStringList> soundModes(ReceiverAPI::Zone zone) override;
    // The user's maximum volume, the same for every zone; never fails.
    QCoro::Task<double> volumeCapDb(ReceiverAPI::Zone zone) override;
    double volumeStepDb() const override;

    // A read-only refusal becomes 502 "read_only" with its sentence, a command sent and not
    // answered in time 504 "receiver_timeout" with its own; any other error is rethrown
    // unchanged.
    [[noreturn]] static void translateError(std::exception_ptr error);

    // Quitting: every caller still waiting for its command is answered at once, told whether
    // the command was sent, and no command leaves from now on (see CallerCommands).
    void quit();

private:
    // The store's records loaded; a failure translated.
    QCoro::Task<void> ensureMetadata();
    // Capped send for a zone command, its status read back on its own; a failure translated.
    // Answers the command as it left. With leaveBy, not sent unless written by then.
    QCoro::Task<YXCCommand> perform(YXCCommand command, Zone zone,
                                    std::optional<std::chrono::steady_clock::time_point> leaveBy = std::nullopt);
    // The volume a step counts from: that of the zone's volume commands under way (the last
    // one the receiver took or may take), else the zone's status read afresh; each wait ends
    // by leaveBy, or the step is not sent.
    QCoro::Task<double> stepBase(Zone zone, std::optional<WriteGate::VolumeTaken> stepBefore,
                                 std::chrono::steady_clock::time_point leaveBy);
    // The zone's volume in a fresh status read that ends by leaveBy.
    QCoro::Task<double> readVolume(Zone zone, std::chrono::steady_clock::time_point leaveBy);
    ReceiverStore &liveStore() const;

    QPointer<ReceiverStore> store_;
    CallerCommands calls_;
    // The latest step of each zone, until it is off the wire: a step given while another is
    // on its way counts from that one.
    std::map<Zone, WriteGate::VolumeTaken> steps_;
};

} // namespace tw
