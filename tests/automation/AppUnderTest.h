#pragma once
// Runs the real tonewick binary (and tonewickctl, curl, a private session bus with a Secret
// Service) for end-to-end tests, each in its own temporary home, all on loopback.

#include "tests/support/CurlClient.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace tw::test {

// The path of a built program, empty when it is missing.
QString builtProgram(const QString &name);
// A loopback TCP port that was free a moment ago.
quint16 freeLoopbackPort();

// A private session bus (and, on request, an unlocked gnome-keyring Secret Service on it),
// with bus activation from its own service folder.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const QString &home);
    ~PrivateSessionBus();
    // Services the bus activates inherit `environment` (the system's when empty).
    bool start(QProcessEnvironment environment = {});
    bool startSecretService();
    // A Secret Service that takes every call and never answers (a keyring stuck behind a
    // password prompt).
    bool startSilentSecretService();
    // Ends the Secret Service started last; its name leaves the bus.
    void stopSecretService();
    QString address() const { return address_; }
    QString serviceDirectory() const { return serviceDir_; }

private:
    static void end(QProcess &process);
    // Waits until org.freedesktop.secrets has an owner.
    bool waitForSecretService(const QProcessEnvironment &environment);

    QString home_;
    QString serviceDir_;
    QString address_;
    QProcess daemon_;
    QProcess keyring_;
};

// A caller as a user's script starts one: `timeout 10 gdbus call ... SetVolume -- <db> main`.
std::unique_ptr<QProcess> startBusSetVolume(const QProcessEnvironment &environment, double db);

// The API's token as the app stored it in the Secret Service (read with secret-tool); empty,
// with secret-tool's complaint in `error`, when there is none.
QString storedAPIToken(const QProcessEnvironment &environment, QByteArray *error = nullptr);

// The application, started with its own XDG folders and settings.
class AppUnderTest {
public:
    AppUnderTest();
    ~AppUnderTest();

    QString home() const { return dir_.path(); }
    // The environment the app (and tools talking to it) run with.
    QProcessEnvironment environment() const { return environment_; }
    void setEnvironment(const QString &name, const QString &value) { environment_.insert(name, value); }

    // Writes keys of the standard settings file ("Tonewick") or the mock one ("TonewickMock").
    void writeSettings(const QString &domain, const QMap<QString, QString> &values);

    bool start(const QStringList &arguments);
    // Starts the app with the API enabled on a free loopback port (plus `settings` in the
    // standard settings file) and waits until the API runs. Should another process take the
    // port between the pick and the app's listen, it tries again on a fresh port. The base
    // URL, or empty on failure (see log()).
    QString startWithAPI(const QStringList &arguments, QMap<QString, QString> settings = {});
    quint16 apiPort() const { return apiPort_; }
    // Waits until the API reports "running"; the base URL, or empty on failure or time-out.
    QString waitForAPI(int timeoutMs = 15000);
    // Waits until the app owns its bus name.
    bool waitForBusName(int timeoutMs = 15000);
    // Quits the app as a session's end does (SIGTERM) and waits for its end: its exit status,
    // or -1 when it crashed or had to be killed (nothing is done, and 0 returned, when it is
    // not running).
    int stop();
    QByteArray log() const { return log_; }
    qint64 pid() const { return process_.processId(); }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

private:
    void collect();

    QTemporaryDir dir_;
    QProcessEnvironment environment_;
    QProcess process_;
    QByteArray log_;
    quint16 apiPort_ = 0;
};

} // namespace tw::test
