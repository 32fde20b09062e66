// The macaudio-session tool in fixture mode: the application's store, settings files and system
// events with the fixture receiver and back end, driven through its stdin commands.

#include "tests/support/Await.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tw {
namespace {

struct SessionTool {
    QTemporaryDir home;
    QProcess process;
    QList<QJsonObject> lines;
    QByteArray buffer;

    explicit SessionTool(const QStringList &arguments)
    {
        QDir(home.path()).mkpath(QStringLiteral("config/plomet"));
        QFile conf(home.filePath(QStringLiteral("config/plomet/TonewickMock.conf")));
        conf.open(QIODevice::WriteOnly);
        conf.write("[General]\nreceiverHost=192.168.77.20\n");
        conf.close();
        conf.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        process.setProcessEnvironment(env);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            buffer += process.readAllStandardOutput();
            qsizetype end;
            while ((end = buffer.indexOf('\n')) >= 0) {
                lines << QJsonDocument::fromJson(buffer.left(end)).object();
                buffer.remove(0, end + 1);
            }
        });
        process.start(QStringLiteral(TONEWICK_BIN_DIR "/macaudio-session"), arguments);
    }
    ~SessionTool()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    void send(const char *line) { process.write(QByteArray(line) + '\n'); }
    // Waits for a line with this state (and note, when given) after the lines already seen.
    bool waitFor(const QString &state, std::optional<QString> note = std::nullopt)
    {
        qsizetype found = -1;
        test::waitUntil(
            [&] {
                for (qsizetype i = seen; found < 0 && i < lines.size(); ++i)
                    if (lines[i].value("state").toString() == state
                        && (!note || lines[i].value("note").toString() == *note))
                        found = i;
                return found >= 0;
            },
            std::chrono::seconds(15));
        if (found >= 0)
            seen = found + 1;
        return found >= 0;
    }
    qsizetype seen = 0;
};

TEST(MacAudioSessionTool, PlaysAFixtureSessionThroughItsCommands)
{
    SessionTool tool({QStringLiteral("--mock")});
    ASSERT_TRUE(tool.waitFor("preparing")) << tool.process.readAllStandardError().toStdString();
    EXPECT_EQ(tool.lines.first().value("text").toString(), QStringLiteral("Checking Den's volume"));
    ASSERT_TRUE(tool.waitFor("streaming"));
    EXPECT_EQ(tool.lines[tool.seen - 1].value("latency").toDouble(), 1.25);
    EXPECT_TRUE(tool.lines[tool.seen - 1].value("note").isNull());
    tool.send("stop");
    ASSERT_TRUE(tool.waitFor("idle", QStringLiteral("Stopped. The receiver is still on AirPlay.")));
    tool.send("pick airplay");
    ASSERT_TRUE(tool.waitFor("streaming"));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(1200)); // one monitor pass
    tool.send("pick hdmi2");
    ASSERT_TRUE(tool.waitFor("idle", QStringLiteral("Stopped: you chose Game.")));
    tool.send("quit");
    ASSERT_TRUE(tool.process.waitForFinished(5000));
    EXPECT_EQ(tool.process.exitCode(), 0);
    QCoreApplication::processEvents();
    tool.buffer += tool.process.readAllStandardOutput();
    const QJsonObject last = QJsonDocument::fromJson(tool.buffer.trimmed().split('\n').last()).object();
    const QJsonObject final = last.isEmpty() ? tool.lines.last() : last;
    EXPECT_TRUE(final.value("final").toBool());
    EXPECT_EQ(final.value("stats").toObject().value("packetsSent").toInt(), 125);
    EXPECT_EQ(final.value("lastSettle").toObject().value("allowed").toInt(), 96);
}

TEST(MacAudioSessionTool, FailureScenarioShowsItsSentenceAndSecondsEndIt)
{
    SessionTool tool({QStringLiteral("--mock"), QStringLiteral("--mock-airplay"), QStringLiteral("busy"),
                      QStringLiteral("--seconds"), QStringLiteral("1")});
    ASSERT_TRUE(tool.waitFor("failed"));
    EXPECT_EQ(tool.lines[tool.seen - 1].value("text").toString(),
              QStringLiteral("The receiver is busy with another AirPlay source (ANNOUNCE 453)."));
    EXPECT_TRUE(tool.process.waitForFinished(5000));
    EXPECT_EQ(tool.process.exitCode(), 0);
}

} // namespace
} // namespace tw
