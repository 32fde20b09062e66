#pragma once
// Runs the current test once more in a child process of this test binary, marked by an
// environment variable, optionally under a wrapper command (such as a script that makes
// namespaces first). The child sees the variable and runs the part that must live elsewhere.

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace tw::test {

inline bool isRerunChild(const char *variable)
{
    return qEnvironmentVariable(variable) == QLatin1String("1");
}

inline QString currentTestName()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(info->name());
}

// Starts the child; stdout and stderr merged.
inline std::unique_ptr<QProcess> startSelf(const char *variable, QStringList wrapper = {})
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    wrapper << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_filter=") + currentTestName();
    const QString program = wrapper.takeFirst();
    process->start(program, wrapper);
    process->waitForStarted(5000);
    return process;
}

struct ChildRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

inline ChildRun runSelf(const char *variable, QStringList wrapper = {}, int timeoutMs = 60000)
{
    std::unique_ptr<QProcess> process = startSelf(variable, std::move(wrapper));
    ChildRun run;
    run.finished = process->waitForFinished(timeoutMs);
    if (!run.finished) {
        process->kill();
        process->waitForFinished();
    }
    run.exitCode = process->exitCode();
    run.output = QString::fromLocal8Bit(process->readAll());
    return run;
}

} // namespace tw::test
