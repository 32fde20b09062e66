#pragma once
// A sound server of a test's own: pulseaudio in user mode on a private socket, with null sinks
// in place of speakers and the stream memory (module-stream-restore) of a desktop's server.
// While it lives, this process's sound clients (and the programs it starts) talk to it
// through PULSE_SERVER; paplay plays into it and parec records from it. What Tonewick keeps
// beside a sound server (its record of a routing) goes to a state folder of the server's own
// (XDG_STATE_HOME), which outlives the server's restarts as the server's own memory does.

#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "tests/support/ScopedEnvironment.h"

#include <memory>
#include <optional>
#include <vector>

namespace tw::test {

class HeadlessPulseAudio {
public:
    // Null sinks with these names; the first is the default. None: a server with no sink.
    explicit HeadlessPulseAudio(const QStringList &sinks = {QStringLiteral("speakers"), QStringLiteral("headphones")});
    ~HeadlessPulseAudio();
    HeadlessPulseAudio(const HeadlessPulseAudio &) = delete;
    HeadlessPulseAudio &operator=(const HeadlessPulseAudio &) = delete;

    bool isRunning() const { return running_; }
    // The log of the server, for failure messages.
    QString log() const;

    // Runs pactl with args; its standard output.
    QString pactl(const QStringList &args) const;
    QString defaultSink() const;
    QStringList sinkNames() const;

    struct Player {
        QString sink; // empty: the default
        QString client; // the application's name; empty: paplay's own
        bool shortBuffer = true; // false: paplay's default buffer (two seconds)
    };
    // Starts paplay playing a sine of hz at amplitude (of full scale) on both channels for
    // seconds; it ends with the returned process.
    std::unique_ptr<QProcess> playTone(double hz, double amplitude, double seconds = 30) const
    {
        return playTone(hz, amplitude, seconds, Player{});
    }
    std::unique_ptr<QProcess> playTone(double hz, double amplitude, double seconds, const Player &player) const;
    // The sink each playing stream plays on, by its application's name.
    QHash<QString, QString> sinkOfEachApplication() const;

    // Stops (SIGSTOP) and continues (SIGCONT) the server: a server that does not answer.
    void pause();
    void resume();
    // End the server and start it again, as a desktop's server restarts (its clients lose
    // their connections); true when it runs.
    void stopServer();
    bool startServer();
    // The state folder that XDG_STATE_HOME names while the server lives.
    QString stateFolder() const { return dir_.filePath(QStringLiteral("state")); }
    // Records seconds of interleaved stereo 44.1 kHz samples from a source (such as
    // "speakers.monitor").
    std::vector<qint16> record(const QString &source, double seconds) const;
    // The level (left RMS, of full scale) of a stretch recorded from the sink's monitor. A sink
    // that plays nothing gives no data at all, which counts as silence.
    double monitorLevel(const QString &sink) const;
    // Waits (a few seconds at most) until the sink's monitor carries a tone of level; a stream
    // takes a moment to start or to move.
    bool waitForLevel(const QString &sink, double level) const;

private:
    std::vector<qint16> recordMonitor(const QString &sink) const;

    QTemporaryDir dir_;
    QProcess daemon_;
    bool running_ = false;
    std::optional<ScopedEnvironment> server_;
    std::optional<ScopedEnvironment> cookie_;
    std::optional<ScopedEnvironment> state_;
};

} // namespace tw::test
