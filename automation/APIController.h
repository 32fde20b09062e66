#pragma once
// APIController: the application's owner of the local HTTP API — its three settings, the
// server's life cycle and state, the bearer token and the scene list for the windows.

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <memory>

class QSettings;

namespace tw {

class ReceiverStore;

class APIController : public QObject {
    Q_OBJECT
public:
    // The server's state as the windows show it.
    struct State {
        enum class Kind { running, failed, off, starting };
        Kind kind = Kind::off;
        QString text; // running: the base URL; failed: the message; otherwise empty

        static State running(QString url) { return {Kind::running, std::move(url)}; }
        static State failed(QString message) { return {Kind::failed, std::move(message)}; }
        static State off() { return {Kind::off, {}}; }
        static State starting() { return {Kind::starting, {}}; }
        friend bool operator==(const State &, const State &) = default;
    };

    // The start-up factory. `defaults` is the standard settings file (also in mock launches);
    // the controller keeps a reference, so it must outlive the controller. Throws when the
    // scene file's location cannot be established.
    static std::unique_ptr<APIController> make(ReceiverStore &store, QSettings &defaults);

    ~APIController() override;

    // The process-wide controller; set once at start-up, read by the intents.
    static APIController *shared();
    static void setShared(APIController *controller);

    State state() const { return state_; }
    QString statusText() const;
    static QString statusText(const State &state);

    // (Re)starts or stops the server from the settings; never fails. Overlapping calls run
    // one after the other.
    QCoro::Task<void> apply();

Q_SIGNALS:
    void stateChanged();

private:
    APIController(ReceiverStore &store, QSettings &defaults);
    void setState(State state);

    ReceiverStore *store_;
    QSettings *defaults_;
    State state_;
};

} // namespace tw
