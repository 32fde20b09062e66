#pragma once
// A session bus of a test's own: a dbus-daemon started for the test and stopped with it, so
// that tests claiming well-known names never meet each other on a shared bus.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tw::test {

class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No service activation from the user's real folders.
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path());
        env.insert(QStringLiteral("XDG_DATA_DIRS"), home_.path());
        daemon_.setProcessEnvironment(env);
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                              QStringLiteral("--address=unix:dir=") + home_.path()});
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        daemon_.start();
        if (!daemon_.waitForStarted(5000))
            return;
        while (address_.isEmpty() && daemon_.waitForReadyRead(5000)) {
            buffer_ += daemon_.readAllStandardOutput();
            const int end = buffer_.indexOf('\n');
            if (end >= 0)
                address_ = QString::fromUtf8(buffer_.left(end)).trimmed();
        }
    }
    ~PrivateSessionBus()
    {
        daemon_.terminate();
        if (!daemon_.waitForFinished(3000)) {
            daemon_.kill();
            daemon_.waitForFinished(3000);
        }
    }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    // The address to put into DBUS_SESSION_BUS_ADDRESS or to connect to.
    QString address() const { return address_; }

private:
    QTemporaryDir home_;
    QProcess daemon_;
    QByteArray buffer_;
    QString address_;
};

} // namespace tw::test
