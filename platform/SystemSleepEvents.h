#pragma once
// SystemSleepEvents: logind's word that the machine is about to sleep or has woken
// (PrepareForSleep on the system bus).

#include <QDBusConnection>
#include <QObject>

namespace tw {

class SystemSleepEvents : public QObject {
    Q_OBJECT
public:
    explicit SystemSleepEvents(const QDBusConnection &bus, QObject *parent = nullptr);

    // Whether the signal could be subscribed to (false without a system bus).
    bool isListening() const { return listening_; }

Q_SIGNALS:
    void aboutToSleep();
    void woke();

private Q_SLOTS:
    void onPrepareForSleep(bool start);

private:
    bool listening_ = false;
};

} // namespace tw
