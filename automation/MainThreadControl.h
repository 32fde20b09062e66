#pragma once
// MainThreadControl: a ReceiverControl that carries each operation of another one out on the
// main thread and hands its result (or its failure) back on the caller's thread, which must
// run a Qt event loop (the API thread and the main thread do).

#include "ReceiverAPI/ReceiverControl.h"

#include <memory>

namespace tw {

class MainThreadControl : public ReceiverControl {
public:
    // onMain is called on the main thread only.
    explicit MainThreadControl(std::shared_ptr<ReceiverControl> onMain);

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
    QCoro::Task<void> playback(ReceiverAPI::PlaybackAction action, ReceiverAPI::Zone zone) override;
    QCoro::Task<QStringList> inputs(ReceiverAPI::Zone zone) override;
    QCoro::Task<QStringList> soundModes(ReceiverAPI::Zone zone) override;
    QCoro::Task<double> volumeCapDb(ReceiverAPI::Zone zone) override;
    // Read without blocking, on the caller's thread.
    double volumeStepDb() const override;

private:
    std::shared_ptr<ReceiverControl> onMain_;
};

} // namespace tw
