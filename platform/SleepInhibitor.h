#pragma once
// SleepInhibitor: a logind delay inhibitor for system sleep, held from construction until the
// object is destroyed, so that work under way can tell its peers before the machine sleeps.
// Without logind nothing is held and unavailable() says why.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

namespace tw {

class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    // Asks logind (on bus) for Inhibit("sleep", who, why, "delay"); the answer comes later.
    SleepInhibitor(const QDBusConnection &bus, const QString &who, const QString &why, QObject *parent = nullptr);

    bool isHeld() const { return fd_.isValid(); }

Q_SIGNALS:
    void held();
    // logind could not be asked or refused; the reason in its words.
    void unavailable(const QString &reason);

private:
    QDBusUnixFileDescriptor fd_;
};

} // namespace tw
