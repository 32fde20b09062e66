/*
 * Writes a startup script into a temporary folder, points this process's sound variables at the
 * socket named there, and runs pulseaudio as a child until it answers. Playback, recording and
 * queries then go through short-lived paplay, parec and pactl processes that find the server by
 * those inherited variables, so the variables must be set before the first query. Tone checks form
 * a loop: a generated WAV is played into a null sink, the sink's monitor is recorded, and the
 * samples are measured. Stopping and starting reuse the same folder and script, and destruction
 * stops the server before the variables are restored and the folder is removed.
 */
#include "tests/support/HeadlessPulseAudio.h"

#include "tests/support/ToneAnalysis.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <signal.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace tw::test {
namespace {

// The null sinks and the recorder spell out the same rate as literals, so a change here has to be
// made there too, or the audio gets resampled on the way.
constexpr int kRate = 44100;
// How long a server may take to come up. A test machine running many tests at once starts a
// server in well over the second it takes when idle.
constexpr int kStartBoundMs = 30000;
constexpr int kStartPollMs = 50;

QByteArray wavOfTone(double hz, double amplitude, double seconds)
{
    // A fraction of a frame is cut off. Half a second gives 22050 frames and, at 4 bytes per
    // stereo 16-bit frame, 88200 data bytes.
    const quint32 frames = static_cast<quint32>(seconds * kRate);
    const quint32 dataBytes = frames * 4;
    QByteArray wav;
    const auto put32 = [&wav](quint32 v) {
        v = qToLittleEndian(v);
        wav.append(reinterpret_cast<const char *>(&v), 4);
    };
    const auto put16 = [&wav](quint16 v) {
        v = qToLittleEndian(v);
        wav.append(reinterpret_cast<const char *>(&v), 2);
    };
    wav.append("RIFF");
    // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, plus the samples.
    put32(36 + dataBytes);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(2);
    put32(kRate);
    put32(kRate * 4);
    put16(4);
    put16(16);
    wav.append("data");
    put32(dataBytes);
    for (quint32 i = 0; i < frames; ++i) {
        // Amplitude 1 peaks at 32767, the largest qint16, so amplitudes must stay within -1 to 1.
        // The same sample goes to left and right.
        const auto s = static_cast<qint16>(std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hz * i / kRate)));
        put16(static_cast<quint16>(s));
        put16(static_cast<quint16>(s));
    }
    return wav;
}

} // namespace

HeadlessPulseAudio::HeadlessPulseAudio(const QStringList &sinks)
{
    const QString socket = dir_.filePath(QStringLiteral("native"));
    QString script = QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n").arg(socket);
    script += QStringLiteral("load-module module-stream-restore\n");
    for (const QString &sink : sinks)
        script += QStringLiteral("load-module module-null-sink sink_name=%1 rate=44100 sink_properties=device.description=%1\n")
                      .arg(sink);
    // With no sinks there is no first name to take, so the script sets no default.
    if (!sinks.isEmpty())
        script += QStringLiteral("set-default-sink %1\n").arg(sinks.first());
    QFile file(dir_.filePath(QStringLiteral("server.pa")));
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
        return;
    file.close();
    // From here on pactl, paplay and parec reach the private socket. When the script could not be
    // written, the constructor has already returned, leaving the process's variables untouched and
    // running_ false.
    server_.emplace("PULSE_SERVER", ("unix:" + socket).toUtf8());
    cookie_.emplace("PULSE_COOKIE", dir_.filePath(QStringLiteral("cookie")).toUtf8());
    state_.emplace("XDG_STATE_HOME", stateFolder().toUtf8());
    startServer();
}

bool HeadlessPulseAudio::startServer()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path());
    // A daemon on a session bus claims the bus name of the session's one sound server, so a
    // second test's daemon would quit: these daemons stay off the bus.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    daemon_.setProcessEnvironment(env);
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    // "-n" skips the system's default script so that only server.pa is loaded. Staying in the
    // foreground keeps the server this object's direct child, which the signals in pause() and
    // resume() rely on, and the idle time of -1 keeps it up while no client is connected.
    daemon_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("-F"), dir_.filePath(QStringLiteral("server.pa")),
                   QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--use-pid-file=no"), QStringLiteral("--realtime=no"),
                   QStringLiteral("--high-priority=no"), QStringLiteral("--log-level=error"),
                   QStringLiteral("--log-target=stderr")});
    // Begun before the wait for the process, so launching and polling share one bound instead of
    // getting 30 seconds each.
    const QDeadlineTimer deadline(kStartBoundMs);
    if (!daemon_.waitForStarted(kStartBoundMs))
        return running_ = false;
    const QString socket = dir_.filePath(QStringLiteral("native"));
    while (!deadline.hasExpired() && daemon_.state() == QProcess::Running) {
        // The cheap file check comes first and spares a pactl run while there is no socket. The
        // file alone proves little, so only an answer from the server counts as running.
        if (QFileInfo::exists(socket) && !pactl({QStringLiteral("info")}).isEmpty())
            return running_ = true;
        QThread::msleep(kStartPollMs);
    }
    return running_ = false;
}

void HeadlessPulseAudio::stopServer()
{
    // A paused process does not act on SIGTERM until it is continued; without this, stopping a
    // paused server would wait out the 3 seconds and end in a kill.
    resume();
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) {
        daemon_.kill();
        daemon_.waitForFinished(3000);
    }
}

HeadlessPulseAudio::~HeadlessPulseAudio()
{
    stopServer();
}

void HeadlessPulseAudio::pause()
{
    // The process id is 0 when no server runs, and kill() with 0 would signal this process's whole
    // group, the test included.
    if (daemon_.processId() > 0)
        ::kill(static_cast<pid_t>(daemon_.processId()), SIGSTOP);
}

void HeadlessPulseAudio::resume()
{
    if (daemon_.processId() > 0)
        ::kill(static_cast<pid_t>(daemon_.processId()), SIGCONT);
}

QString HeadlessPulseAudio::log() const
{
    // Reading takes the text out of the process's buffer, so a second call returns only what was
    // logged since. The cast is needed because readAll() is not const.
    return QString::fromLocal8Bit(const_cast<QProcess &>(daemon_).readAll());
}

QString HeadlessPulseAudio::pactl(const QStringList &args) const
{
    QProcess process;
    process.start(QStringLiteral("pactl"), args);
    // The bound matters while the server is paused, since pactl would then wait for an answer. A
    // timeout gives an empty text, which startServer() takes as "not up yet".
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString HeadlessPulseAudio::defaultSink() const
{
    return pactl({QStringLiteral("get-default-sink")});
}

QStringList HeadlessPulseAudio::sinkNames() const
{
    QStringList names;
    const QStringList lines = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Fields are separated by tabs: a line starting "0, speakers" has the index in field 0 and the
    // name in field 1.
    for (const QString &line : lines)
        names.append(line.section(QLatin1Char('\t'), 1, 1));
    return names;
}

std::unique_ptr<QProcess> HeadlessPulseAudio::playTone(double hz, double amplitude, double seconds,
                                                      const Player &player) const
{
    const QString path = dir_.filePath(QStringLiteral("tone-%1-%2.wav").arg(hz).arg(seconds));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wavOfTone(hz, amplitude, seconds)) < 0)
        return nullptr;
    // Closing flushes buffered samples to disk before paplay opens the file.
    file.close();
    QStringList args;
    // A short buffer: the null sink then renders in small blocks, and a recording of its
    // monitor starts at once instead of after up to two seconds.
    if (player.shortBuffer)
        args << QStringLiteral("--latency-msec=20");
    if (!player.sink.isEmpty())
        args << QStringLiteral("--device=") + player.sink;
    if (!player.client.isEmpty())
        args << QStringLiteral("--client-name=") + player.client;
    // Destroying a QProcess kills its program, so the tone lasts only while the caller keeps the
    // returned pointer. Null means that the WAV could not be written.
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("paplay"), args << path);
    process->waitForStarted(5000);
    return process;
}

QHash<QString, QString> HeadlessPulseAudio::sinkOfEachApplication() const
{
    QHash<QString, QString> sinkNameOf;
    // Streams name their sink by index, so the short list is read first to turn indexes into
    // names.
    const QStringList sinks = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : sinks)
        sinkNameOf.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1, 1));
    // "Sink Input #3", then "Sink: 0", ... "application.name = "paplay""
    QHash<QString, QString> result;
    // Carried from a stream's "Sink: " line to the application name further down in the same
    // block. With sink 0 named speakers, "Sink: 0" sets it to speakers, and paplay's line then
    // stores paplay with speakers. Streams sharing a name leave one entry, the last.
    QString sink;
    const QStringList lines = pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("Sink: ")))
            sink = sinkNameOf.value(line.mid(6));
        else if (line.startsWith(QLatin1String("application.name = ")))
            result.insert(line.section(QLatin1Char('"'), 1, 1), sink);
    }
    return result;
}

std::vector<qint16> HeadlessPulseAudio::record(const QString &source, double seconds) const
{
    QProcess recorder;
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("-d"), source, QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                    QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
    if (!recorder.waitForStarted(5000))
        return {};
    // parec records until it is told to stop, so this wait serves as the recording time while its
    // output is collected. Connecting counts towards it, so fewer samples than seconds times rate
    // may come back.
    recorder.waitForFinished(static_cast<int>(seconds * 1000));
    recorder.terminate();
    recorder.waitForFinished(3000);
    const QByteArray bytes = recorder.readAllStandardOutput();
    // Two bytes make a sample; an odd byte left by a cut-off write is dropped.
    std::vector<qint16> samples(static_cast<std::size_t>(bytes.size()) / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

// A stretch from the sink's monitor, without its first moments (which may still hold what
// the sink played before).
std::vector<qint16> HeadlessPulseAudio::recordMonitor(const QString &sink) const
{
    std::vector<qint16> samples = record(sink + QStringLiteral(".monitor"), 0.3);
    // 2000 interleaved samples are 1000 frames, about 23 ms. The count is even, so left samples
    // stay at even positions. A shorter recording is emptied instead of being erased past its end.
    samples.erase(samples.begin(), samples.begin() + qsizetype(std::min<std::size_t>(samples.size(), 2 * 1000)));
    return samples;
}

double HeadlessPulseAudio::monitorLevel(const QString &sink) const
{
    return leftLevel(recordMonitor(sink));
}

bool HeadlessPulseAudio::waitForLevel(const QString &sink, double level) const
{
    // No sleep is needed between attempts, as each one records for 0.3 seconds, about 3 seconds in
    // total. A level of 0.2 accepts readings between 0.18 and 0.22.
    for (int attempt = 0; attempt < 10; ++attempt)
        if (std::abs(toneLevel(recordMonitor(sink)) - level) < 0.02)
            return true;
    return false;
}

} // namespace tw::test
