#include "macaudio/MacAudioForwarder.h"

#include <QCoreApplication>

namespace tw {

MacAudioForwarder::MacAudioForwarder(std::shared_ptr<AudioForwardingBackend> backend, Log log, QObject *parent)
    : QObject(parent), backend_(std::move(backend)), log_(std::move(log))
{
}

MacAudioForwarder::~MacAudioForwarder() = default;

void MacAudioForwarder::setState(const State &state)
{
    if (state == state_)
        return;
    state_ = state;
    Q_EMIT stateChanged();
}

void MacAudioForwarder::setNote(const std::optional<QString> &note)
{
    if (note == note_)
        return;
    note_ = note;
    Q_EMIT noteChanged();
}

void MacAudioForwarder::observeSystemEvents()
{
    if (observing_)
        return;
    observing_ = true;
    // Quitting ends any session at once; sleep and wake join with the AirPlay sender.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (state_.isActive())
                stop(std::nullopt, true);
        });
}

void MacAudioForwarder::stop(const std::optional<QString> &note, bool sync)
{
    Q_UNUSED(sync); // nothing runs yet that a synchronous teardown would wait for
    ++generation_;
    if (log_ && state_.isActive())
        log_(QStringLiteral("stop: %1").arg(note.value_or(QStringLiteral("no note"))));
    setNote(note);
    setState(State::idle());
}

void MacAudioForwarder::receiverDidChange(const std::optional<QString> &input, std::optional<bool> powerOn)
{
    Q_UNUSED(input);
    Q_UNUSED(powerOn);
    // Only a streaming session reacts to the receiver; none streams before the sender exists.
}

} // namespace tw
