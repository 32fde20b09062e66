#pragma once
// SessionTool: the macaudio-session test tool as a child process with settings files of its
// own, its JSON lines collected as they arrive and its stdin for commands.

#include "tests/support/Await.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

namespace tw::test {

struct SessionTool {
    QTemporaryDir home;
    QProcess process;
    QList<QJsonObject> lines;
    QByteArray buffer;

    // A settings file: its domain ("Tonewick", "TonewickMock") and its [General] lines.
    struct Settings {
        const char *domain;
        QByteArray lines;
    };

    SessionTool(const QStringList &arguments, const Settings &settings)
    {
        QDir(home.path()).mkpath(QStringLiteral("config/plomet"));
        QFile conf(home.filePath(QStringLiteral("config/plomet/%1.conf").arg(QLatin1String(settings.domain))));
        conf.open(QIODevice::WriteOnly);
        conf.write("[General]\n" + settings.lines);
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
    // The line found by the last successful waitFor.
    const QJsonObject &last() const { return lines[seen - 1]; }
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

} // namespace tw::test
