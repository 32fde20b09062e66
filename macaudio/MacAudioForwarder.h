#pragma once
// MacAudioForwarder: the controller that sends the desktop's audio to the receiver over
// AirPlay. This is its outline: the observable state, stop and the receiver-change hook
// that the receiver store drives; sending itself comes with the AirPlay sender.

#include "macaudio/AudioForwardingBackend.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tw {

class MacAudioForwarder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString note READ noteText NOTIFY noteChanged)
public:
    struct State {
        enum class Kind { preparing, reconnecting, failed, idle, streaming };
        Kind kind = Kind::idle;
        QString text; // preparing: progress text; failed: the message
        int attempt = 0; // reconnecting: 1 to 3

        static State preparing(QString progress) { return {Kind::preparing, std::move(progress), 0}; }
        static State reconnecting(int attempt) { return {Kind::reconnecting, {}, attempt}; }
        static State failed(QString message) { return {Kind::failed, std::move(message), 0}; }
        static State idle() { return {}; }
        static State streaming() { return {Kind::streaming, {}, 0}; }

        // Preparing, reconnecting or streaming.
        bool isActive() const
        {
            return kind == Kind::preparing || kind == Kind::reconnecting || kind == Kind::streaming;
        }
        friend bool operator==(const State &, const State &) = default;
    };

    using Log = std::function<void(const QString &)>;

    MacAudioForwarder(std::shared_ptr<AudioForwardingBackend> backend, Log log, QObject *parent = nullptr);
    ~MacAudioForwarder() override;

    const State &state() const { return state_; }
    // The store writes the failed state itself when it refuses to start.
    void setState(const State &state);
    const std::optional<QString> &note() const { return note_; }
    QString noteText() const { return note_.value_or(QString()); }

    AudioForwardingBackend &backend() const { return *backend_; }

    // Watches for sleep, wake and quit (not in a test run).
    void observeSystemEvents();
    bool isObservingSystemEvents() const { return observing_; }

    // Ends whatever the forwarder is doing, keeps the note and goes idle.
    void stop(const std::optional<QString> &note, bool sync);

    // The receiver's zone reported this input and power (on / not on / not reported).
    void receiverDidChange(const std::optional<QString> &input, std::optional<bool> powerOn);

Q_SIGNALS:
    void stateChanged();
    void noteChanged();

private:
    void setNote(const std::optional<QString> &note);

    std::shared_ptr<AudioForwardingBackend> backend_;
    Log log_;
    State state_;
    std::optional<QString> note_;
    quint64 generation_ = 0;
    bool observing_ = false;
};

} // namespace tw
