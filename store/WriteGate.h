#pragma once
// WriteGate: the door every request to the receiver goes through, whoever sends it. It refuses
// writes on a read-only transport, holds volume commands at or below the user's maximum, and
// keeps every request away from a receiver that the device check refused; a command is looked
// at both when it comes in and again at the moment it is written to the receiver (it may wait
// for its turn while the maximum is lowered or the receiver is refused).

#include "receiver/ReceiverTransport.h"
#include "receiver/VolumeScale.h"
#include "receiver/Zone.h"
#include "store/StoreErrors.h"

#include <functional>
#include <memory>
#include <optional>

namespace tw {

// What the cap of one zone is worked out from, read at the moment a command leaves.
struct VolumeLimit {
    std::optional<VolumeScale> scale; // absent while the receiver's features are not known
    double maxDB = 0;                 // the user's maximum volume
};

class WriteGate final : public ReceiverTransport {
public:
    // The limit of a zone; absent once nobody can tell it (every volume command is refused).
    using LimitLookup = std::function<std::optional<VolumeLimit>(Zone zone)>;
    // True while the device check refuses the receiver behind the gate: the address answers as
    // another receiver than the saved one. Read on the main thread as each request leaves;
    // empty: never refused.
    using RefusalCheck = std::function<bool()>;

    WriteGate(std::shared_ptr<ReceiverTransport> inner, LimitLookup limit, RefusalCheck refused = {});

    bool isReadOnly() const override { return inner_->isReadOnly(); }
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
    // Main thread only. A registration for push events and album art are refused too, the art
    // as no image.
    YXCCommand admitted(const YXCCommand &command) const { return admit(command, *inner_, limit_, refused_); }

    // The refusal of a raw volume step for a zone whose volume range is not known.
    static ReceiverStoreError noVolumeRange(Zone zone);

    // The transport behind the gate, for tests that look at what reached the receiver.
    const std::shared_ptr<ReceiverTransport> &inner() const { return inner_; }

private:
    static YXCCommand admit(const YXCCommand &command, const ReceiverTransport &inner, const LimitLookup &limit,
                            const RefusalCheck &refused);
    static bool isRefused(const RefusalCheck &refused) { return refused && refused(); }
    // The gate's look at a command as it is written, followed by the caller's.
    static WriteCheck atWrite(std::shared_ptr<ReceiverTransport> inner, LimitLookup limit, RefusalCheck refused,
                              WriteCheck then);
    // The operations work on copies of the gate's parts, taken before their first wait: the
    // owner may drop the gate while a command is on its way.
    static QCoro::Task<QByteArray> fetchThrough(std::shared_ptr<ReceiverTransport> inner, LimitLookup limit,
                                                RefusalCheck refused, YXCCommand command, WriteCheck check);
    static QCoro::Task<YXCCommand> sendThrough(std::shared_ptr<ReceiverTransport> inner, LimitLookup limit,
                                               RefusalCheck refused, YXCCommand command, WriteCheck check);
    static QCoro::Task<void> subscribeThrough(std::shared_ptr<ReceiverTransport> inner, RefusalCheck refused,
                                              quint16 port);
    static QCoro::Task<std::optional<QImage>> albumArtThrough(std::shared_ptr<ReceiverTransport> inner,
                                                              RefusalCheck refused, QString path);

    std::shared_ptr<ReceiverTransport> inner_;
    LimitLookup limit_;
    RefusalCheck refused_;
};

} // namespace tw
