#pragma once
// TransportVolumeControl: reads and limits one zone's volume straight through a receiver
// transport (no store cap, throttle or optimistic edit), and reads the zone's input. A session
// keeps the transport it was started with.

#include "macaudio/ReceiverVolumeControl.h"
#include "receiver/Zone.h"

#include <QString>

#include <memory>
#include <optional>

namespace tw {

class ReceiverTransport;

class TransportVolumeControl : public ReceiverVolumeControl {
public:
    TransportVolumeControl(std::shared_ptr<ReceiverTransport> transport, Zone zone)
        : transport_(std::move(transport)), zone_(zone)
    {
    }

    QCoro::Task<ReceiverLevel> readLevel() override;
    QCoro::Task<void> lowerVolume(qint64 target) override;
    QCoro::Task<void> setMute(bool muted) override;

    // The zone's current input id; absent when the receiver gives none or cannot be read.
    QCoro::Task<std::optional<QString>> currentInput();

    const std::shared_ptr<ReceiverTransport> &transport() const { return transport_; }
    Zone zone() const { return zone_; }

private:
    std::shared_ptr<ReceiverTransport> transport_;
    Zone zone_;
};

} // namespace tw
