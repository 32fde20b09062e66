#pragma once
// WriteGate: the door every request to the receiver goes through, whoever sends it. It refuses
// writes on a read-only transport, holds volume commands at or below the user's maximum, and
// keeps every request away from a receiver that has not passed the device check: a request
// waits for the check of a link just made, and one for a receiver that the check refused is
// refused. A request is looked at both when it comes in and again at the moment it is written
// to the receiver (it may wait for its turn while the maximum is lowered or the receiver is
// refused). Failures of the link are reported, so that the next contact checks the device
// again.

#include "platform/SharedOutcome.h"
#include "receiver/ReceiverTransport.h"
#include "receiver/VolumeScale.h"
#include "receiver/Zone.h"
#include "store/StoreErrors.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tw {

// What the cap of one zone is worked out from, read at the moment a command leaves.
struct VolumeLimit {
    std::optional<VolumeScale> scale; // absent while the receiver's features are not known
    double maxDB = 0;                 // the user's maximum volume
};

// The device check of the link behind a gate. Every member may be empty: no check.
struct DeviceCheckHooks {
    // Waits until the device behind the link has passed the check, or throws why it has not
    // (the refusal, the failure of the check, or a wait too long). Main thread.
    std::function<QCoro::Task<void>()> wait;
    // A request failed in a way that says the link is lost (no answer, an HTTP error).
    std::function<void(const std::exception_ptr &failure)> linkFailed;
    // The last look at each request as it is written (see ReceiverTransport::LeaveGuard).
    ReceiverTransport::LeaveGuard atWrite;
};

class WriteGate final : public ReceiverTransport {
public:
    // The limit of a zone; absent once nobody can tell it (every volume command is refused).
    using LimitLookup = std::function<std::optional<VolumeLimit>(Zone zone)>;
    // True while the device check refuses the receiver behind the gate: the address answers as
    // another receiver than the saved one. Read on the main thread as each request leaves;
    // empty: never refused.
    using RefusalCheck = std::function<bool()>;

    WriteGate(std::shared_ptr<ReceiverTransport> inner, LimitLookup limit, RefusalCheck refused = {},
              DeviceCheckHooks deviceCheck = {});

    bool isReadOnly() const override { return parts_->inner->isReadOnly(); }
    QCoro::Task<QByteArray> fetchData(YXCCommand command) override;
    QCoro::Task<void> send(YXCCommand command) override;
    // The gate's own check comes first, at once and again before the check of the caller.
    QCoro::Task<QByteArray> fetchDataChecked(YXCCommand command, WriteCheck check) override;
    QCoro::Task<YXCCommand> sendChecked(YXCCommand command, WriteCheck check) override;
    QCoro::Task<void> subscribe(quint16 port) override;
    QCoro::Task<std::optional<QImage>> albumArt(QString path) override;

    // The command as it may leave: while the receiver is refused, anything but the device
    // information (with which each connect checks it again) throws the refusal; a write on a
    // read-only transport throws its YXCError, a volume command comes back capped, and a raw
    // volume step without the zone's scale (which cannot be capped) throws noVolumeRange.
    // Main thread only. A registration for push events and album art are refused too; a cover
    // request that the receiver left unanswered is reported as a failure of the link and
    // throws it, as any request does.
    YXCCommand admitted(const YXCCommand &command) const { return admit(command, *parts_); }

    // The refusal of a raw volume step for a zone whose volume range is not known.
    static ReceiverStoreError noVolumeRange(Zone zone);

    // How a volume command of a zone ended: the command as it left when the receiver took it or
    // may still take it (answered, or sent and not answered in time), else nothing (never sent,
    // refused by the receiver, or the connection lost on its way).
    using VolumeTaken = SharedOutcome<std::optional<YXCCommand>>;
    // The zone's latest volume command (either form, whoever sent it through the gate) while it
    // is under way: from the moment it came to the gate until it is off the wire. Main thread.
    std::optional<VolumeTaken> volumeUnderWay(Zone zone) const;

    // The transport behind the gate, for tests that look at what reached the receiver.
    const std::shared_ptr<ReceiverTransport> &inner() const { return parts_->inner; }

private:
    // The operations work on the gate's parts, shared, taken before their first wait: the
    // owner may drop the gate while a command is on its way.
    // The latest volume command of each zone (main thread).
    struct VolumeLedger {
        std::map<Zone, VolumeTaken> latest;
    };
    struct Parts {
        std::shared_ptr<ReceiverTransport> inner;
        LimitLookup limit;
        RefusalCheck refused;
        DeviceCheckHooks deviceCheck;
        std::shared_ptr<VolumeLedger> volumes = std::make_shared<VolumeLedger>();
    };
    using SharedParts = std::shared_ptr<const Parts>;

    static YXCCommand admit(const YXCCommand &command, const Parts &parts);
    static bool isRefused(const Parts &parts) { return parts.refused && parts.refused(); }
    // The gate's look at a command as it is written, followed by the caller's.
    static WriteCheck atWrite(SharedParts parts, WriteCheck then);
    // Waits for the device check of the link, when the gate has one (the callers leave out the
    // device check's own request).
    static QCoro::Task<void> awaitDeviceCheck(const Parts &parts);
    // Reports a failure that says the link is lost; answers the failure.
    static std::exception_ptr reported(const Parts &parts, std::exception_ptr failure);
    static QCoro::Task<QByteArray> fetchThrough(SharedParts parts, YXCCommand command, WriteCheck check);
    static QCoro::Task<YXCCommand> sendThrough(SharedParts parts, YXCCommand command, WriteCheck check);
    // sendThrough for a volume command, with its place in the zone's ledger settled as it ends.
    static QCoro::Task<YXCCommand> sendVolume(SharedParts parts, YXCCommand command, WriteCheck check,
                                              VolumeTaken taken);
    static QCoro::Task<void> subscribeThrough(SharedParts parts, quint16 port);
    static QCoro::Task<std::optional<QImage>> albumArtThrough(SharedParts parts, QString path);

    SharedParts parts_;
};

} // namespace tw
