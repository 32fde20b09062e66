// The raop-send test tool as a user of it meets it: its refusals of bad input, a failed
// connect, and a stop by SIGTERM that still ends the session properly.

#include "tests/fakes/ScriptedRTSPServer.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tw::test;

namespace {

// Starts the built raop-send binary as a child process and judges it by exit code, standard output
// and error lines. Each test writes a small WAV file into a temporary directory, which is removed
// at the end, and passes its path to the tool. Bad input must end with code 2 and a failed connect
// with code 1, while a session stopped by SIGTERM ends with 0. That last case runs against a
// scripted receiver in the test process, whose recorded requests decide when the signal is sent.
const QString kTool = QStringLiteral(TONEWICK_BIN_DIR "/raop-send");

// A WAV file with the given format and frames of silence.
QByteArray wav(quint16 format, quint16 channels, quint32 rate, quint16 bits, quint32 frames)
{
    auto le16 = [](quint16 v) { QByteArray b(2, '\0'); qToLittleEndian(v, b.data()); return b; };
    auto le32 = [](quint32 v) { QByteArray b(4, '\0'); qToLittleEndian(v, b.data()); return b; };
    // 4410 frames of 16-bit stereo make 4410 * 2 * 2 = 17640 bytes.
    const quint32 dataBytes = frames * channels * (bits / 8);
    const QByteArray fmt = le16(format) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8)
        + le16(quint16(channels * bits / 8)) + le16(bits);
    // The RIFF size leaves out its own eight-byte header: 4 for WAVE, 8 + 16 for the fmt chunk, 8
    // for the data header, then the samples. For 17640 bytes of sound that is 17676.
    return "RIFF" + le32(4 + 8 + quint32(fmt.size()) + 8 + dataBytes) + "WAVE" + "fmt " + le32(quint32(fmt.size())) + fmt
        + "data" + le32(dataBytes) + QByteArray(qsizetype(dataBytes), '\0');
}

// Writes bytes to name in dir; its path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    // The file is closed when this object goes out of scope on return, which flushes the bytes
    // before the caller starts the tool.
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// The exit code starts at -1, which none of the tests expects, and standard error is kept as
// non-empty lines so that a test can look at the last one.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QStringList errLines;
};

// Runs the tool; with terminateWhen, sends it SIGTERM once that holds (looked at every 20 ms).
ToolRun runTool(const QStringList &args, const std::function<bool()> &terminateWhen = {})
{
    QProcess process;
    process.start(kTool, args);
    EXPECT_TRUE(process.waitForStarted());
    if (terminateWhen) {
        QElapsedTimer waited;
        waited.start();
        // waitForFinished serves as the 20 ms pause and also ends the loop if the tool exits by
        // itself. After 15 seconds the signal is sent even if the condition never held, so a stuck
        // run still comes to an end.
        while (!terminateWhen() && waited.elapsed() < 15000 && !process.waitForFinished(20)) {
        }
        if (process.state() != QProcess::NotRunning)
            process.terminate();
    }
    EXPECT_TRUE(process.waitForFinished(15000));
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)};
}

// A loopback port nobody listens on.
quint16 closedPort()
{
    // Port 0 in the zeroed address lets the kernel pick a free port, and getsockname then reads
    // which one it was. The socket never listens and is closed before returning, so a connection
    // to that port is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace

TEST(RaopSendTool, RefusesWhatItCannotSend)
{
    QTemporaryDir dir;
    // Each of the first four files departs from 16-bit stereo PCM at 44100 Hz in its format
    // fields, and the message must name the value that is wrong. The last two have no header to
    // read.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *says;
    } files[] = {
        {"mono.wav", wav(1, 1, 44100, 16, 100), "1 channels"},
        {"48k.wav", wav(1, 2, 48000, 16, 100), "48000 Hz"},
        {"24bit.wav", wav(1, 2, 44100, 24, 100), "24 bits"},
        {"float.wav", wav(3, 2, 44100, 32, 100), "format 3"},
        {"text.wav", "not a wav at all", "is not a WAV file"},
        {"empty.wav", "", "is not a WAV file"},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const QString path = writeFile(dir, QString::fromLatin1(f.name), f.bytes);
        const ToolRun run = runTool({QStringLiteral("127.0.0.1"), QStringLiteral("5000"), path});
        // Code 2 rather than the 1 of a failed connect shows that the file is judged before the
        // network matters, so nothing has to listen on port 5000.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errLines.join(QLatin1Char('\n')).contains(QString::fromLatin1(f.says))) << run.errLines.join('\n').toStdString();
    }
    EXPECT_EQ(runTool({QStringLiteral("127.0.0.1"), QStringLiteral("5000")}).exitCode, 2);
    EXPECT_EQ(runTool({QStringLiteral("--lead-in"), QStringLiteral("-1"), QStringLiteral("127.0.0.1"), QStringLiteral("5000"),
                       dir.filePath(QStringLiteral("mono.wav"))})
                  .exitCode,
              2);
    const ToolRun help = runTool({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("skips Tonewick's volume safety")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("test receivers only"));
}

TEST(RaopSendTool, AFailedConnectEndsWithItsSentence)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("ok.wav"), wav(1, 2, 44100, 16, 4410));
    const ToolRun run = runTool({QStringLiteral("127.0.0.1"), QString::number(closedPort()), path});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_FALSE(run.errLines.isEmpty());
    // Compares the last line only, since the tool may print others before it.
    EXPECT_EQ(run.errLines.last(), QStringLiteral("Network error: connect: Connection refused"));
}

TEST(RaopSendTool, SIGTERMStopsWithTeardownAndPrintsTheCounters)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("ok.wav"), wav(1, 2, 44100, 16, 4410));
    ScriptedRTSPServer receiver;
    // Stopped a moment after the session began, however long the tool took to start.
    QElapsedTimer sinceRecord;
    const ToolRun run = runTool({QStringLiteral("--lead-in"), QStringLiteral("30"), QStringLiteral("127.0.0.1"),
                                 QString::number(receiver.port()), path},
                                [&] {
                                    // A timeout of 0 makes this a poll that does not hold up the
                                    // loop in runTool. The timer starts at the first poll that
                                    // sees RECORD, and isValid() keeps later polls from restarting
                                    // it.
                                    if (!sinceRecord.isValid() && receiver.waitForRequest(QStringLiteral("RECORD"), 0))
                                        sinceRecord.start();
                                    return sinceRecord.isValid() && sinceRecord.elapsed() >= 300;
                                });
    EXPECT_EQ(run.exitCode, 0) << run.errLines.join('\n').toStdString();
    EXPECT_TRUE(receiver.waitForRequest(QStringLiteral("TEARDOWN"), 1.0));
    // Standard output must be a single JSON object and nothing else. Other text would fail to
    // parse and leave the object empty, and the checks below would then fail.
    const QJsonObject stats = QJsonDocument::fromJson(run.out).object();
    // 300 ms of sound at 352 frames a packet is about 37 packets, so more than 10 leaves room for
    // a slow machine while still proving that sending had begun.
    EXPECT_GT(stats.value(QStringLiteral("packetsSent")).toInt(), 10);
    EXPECT_EQ(stats.value(QStringLiteral("latencyFrames")).toInt(), 44100);
    for (const char *key : {"retransmitted", "resendRequests", "timingRequests", "syncsSent", "silentFramesPadded",
                            "catchUpSkips", "lastTimingRequestAge"})
        EXPECT_TRUE(stats.contains(QLatin1String(key))) << key;
}
