/*
 * Wraps another ReceiverControl so that its asynchronous operations run on the main thread while
 * the caller stays on its own. The methods are not coroutines themselves: they pass a member
 * pointer and their arguments to onMainThread and return its task, which hops over, awaits the
 * operation, hops back and then delivers the value or rethrows the failure. volumeStepDb is the
 * exception and calls straight through.
 */
#include "automation/MainThreadControl.h"

#include "platform/Outcome.h"
#include "platform/RunOn.h"

#include <QObject>

namespace tw {
namespace {

// Runs one operation on the main thread and hands its result back on the caller's thread.
// The anchor is created on the caller's thread, so resuming "on the anchor" goes home. The
// operation is called only once on the main thread, so all of its work runs there.
template <typename T, typename... Params, typename... Args>
QCoro::Task<T> onMainThread(std::shared_ptr<ReceiverControl> control,
                            QCoro::Task<T> (ReceiverControl::*operation)(Params...), Args... args)
{
    // Lives in the coroutine frame, so it lasts over the awaits and still marks the home thread
    // when the operation is done.
    QObject anchor;
    co_await runOnMain();
    // Decided at compile time, because a Task<void> cannot co_return a value and has only a
    // possible failure to carry home.
    if constexpr (std::is_void_v<T>) {
        // The exception is caught as a value because throwing must wait for the hop back. Thrown
        // here, it would end the task on the main thread and the caller would resume there.
        const std::exception_ptr failure = co_await failureOf(((*control).*operation)(std::move(args)...));
        co_await runOn(&anchor);
        if (failure)
            std::rethrow_exception(failure);
    } else {
        Outcome<T> outcome = co_await outcomeOf(((*control).*operation)(std::move(args)...));
        co_await runOn(&anchor);
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        // The dereference relies on an Outcome without a failure holding a value.
        co_return std::move(*outcome.value);
    }
}

} // namespace

// The wrapped control must not be null: the methods dereference it without a check.
MainThreadControl::MainThreadControl(std::shared_ptr<ReceiverControl> onMain) : onMain_(std::move(onMain)) {}

QCoro::Task<ReceiverStatus> MainThreadControl::status(ReceiverAPI::Zone zone)
{
    // The task receives its own copy of the shared pointer, so the wrapped control stays alive
    // until the operation ends, even if this object is destroyed first.
    return onMainThread(onMain_, &ReceiverControl::status, zone);
}

QCoro::Task<void> MainThreadControl::setPower(ReceiverAPI::PowerState power, ReceiverAPI::Zone zone)
{
    return onMainThread(onMain_, &ReceiverControl::setPower, power, zone);
}

QCoro::Task<double> MainThreadControl::setVolume(double db, ReceiverAPI::Zone zone)
{
    return onMainThread(onMain_, &ReceiverControl::setVolume, db, zone);
}

QCoro::Task<void> MainThreadControl::stepVolume(VolumeStepDirection direction, ReceiverAPI::Zone zone)
{
    return onMainThread(onMain_, &ReceiverControl::stepVolume, direction, zone);
}

QCoro::Task<void> MainThreadControl::setMute(bool muted, ReceiverAPI::Zone zone)
{
    return onMainThread(onMain_, &ReceiverControl::setMute, muted, zone);
}

QCoro::Task<void> MainThreadControl::setInput(QString name, ReceiverAPI::Zone zone)
{
    // The string is moved into the task's own frame, so it is still there when the main thread
    // gets to it.
    return onMainThread(onMain_, &ReceiverControl::setInput, std::move(name), zone);
}

QCoro::Task<void> MainThreadControl::setSoundMode(QString name, ReceiverAPI::Zone zone)
{
    return onMainThread(onMain_, &ReceiverControl::setSoundMode, std::move(name), zone);
}

QCoro::Task<void> MainThreadControl::setTone(std::optional<double> bass, std::optional<double> treble,
                                             ReceiverAPI::Zone zone)
{
    // An empty optional is passed on as it is; its meaning is left to the wrapped control.
    return onMainThread(onMain_, &ReceiverControl::setTone, bass, treble, zone);
}

QCoro::Task<void> MainThreadControl::setSubwoofer(double db, ReceiverAPI::Zone zone)
{
    return onMainThread(onMain_, &ReceiverControl::setSubwoofer, db, zone);
}

QCoro::Task<void> MainThreadControl::playback(ReceiverAPI::PlaybackAction action, ReceiverAPI::Zone zone)
{
    return onMainThread(onMain_, &ReceiverControl::playback, action, zone);
}

QCoro::Task<QStringList> MainThreadControl::inputs(ReceiverAPI::Zone zone)
{
    return onMainThread(onMain_, &ReceiverControl::inputs, zone);
}

QCoro::Task<QStringList> MainThreadControl::soundModes(ReceiverAPI::Zone zone)
{
    return onMainThread(onMain_, &ReceiverControl::soundModes, zone);
}

QCoro::Task<double> MainThreadControl::volumeCapDb(ReceiverAPI::Zone zone)
{
    return onMainThread(onMain_, &ReceiverControl::volumeCapDb, zone);
}

// A plain double cannot wait for a thread hop, so this runs on the caller's thread. The wrapped
// control's volumeStepDb() therefore has to tolerate calls from other threads while the main
// thread uses the same object.
double MainThreadControl::volumeStepDb() const
{
    return onMain_->volumeStepDb();
}

} // namespace tw
