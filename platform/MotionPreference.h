#pragma once
// The desktop's "reduce motion" choice: on when the desktop's animations switch is off
// (GNOME's "enable-animations", read through the XDG settings portal and followed as it
// changes). Off when the setting cannot be read.
#include <QObject>

class QDBusMessage;

namespace tw {

class MotionPreference : public QObject {
    Q_OBJECT
public:
    // The one instance of the process (created on first use, on the main thread).
    static MotionPreference &shared();

    explicit MotionPreference(QObject *parent = nullptr);

    bool reduceMotion() const { return reduceMotion_; }
    // For tests and for desktops that say it another way.
    void setReduceMotion(bool on);

Q_SIGNALS:
    void reduceMotionChanged(bool on);

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage &message);

private:
    void read();

    bool reduceMotion_ = false;
};

} // namespace tw
