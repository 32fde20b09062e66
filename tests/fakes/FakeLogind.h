#pragma once
// FakeLogind: the part of systemd-logind that Tonewick uses, on a bus of a test's own: it hands
// out sleep inhibitors (a pipe's write end, so it can tell when the holder lets go) and sends
// PrepareForSleep.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QObject>
#include <QString>

namespace tw::test {

class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    struct Inhibitor {
        QString what, who, why, mode;
        int readEnd = -1; // EOF once every copy of the handed-out end is closed
    };

    // Claims org.freedesktop.login1 on the bus at address; isServing() tells whether it worked.
    explicit FakeLogind(const QString &address, QObject *parent = nullptr);
    ~FakeLogind() override;

    bool isServing() const { return serving_; }
    const QList<Inhibitor> &inhibitors() const { return inhibitors_; }
    // Whether the holder of inhibitor i still holds it.
    bool isHeld(int i) const;
    // Sends PrepareForSleep(start).
    void prepareForSleep(bool start);

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode);

private:
    QDBusConnection bus_;
    bool serving_ = false;
    QList<Inhibitor> inhibitors_;
};

} // namespace tw::test
