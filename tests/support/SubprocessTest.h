#pragma once
// Runs one test case of this binary again inside a helper script (a private Secret Service,
// a network namespace), so that the environment it needs exists only for that process.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

namespace tw::test {

// True inside the re-run (the script set `marker`).
inline bool insideSubprocess(const char *marker)
{
    return qEnvironmentVariable(marker) == QLatin1String("1");
}

// Exit status of a script whose environment cannot be made here (no permission for network
// namespaces, no gnome-keyring): the test is skipped, not failed.
inline constexpr int kEnvironmentUnavailable = 77;

// Re-runs the current test case through the script; fails the test when the re-run fails.
inline void rerunInside(const QString &script, const char *marker, int timeoutMs = 60000)
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(TONEWICK_TEST_SCRIPTS_DIR "/") + script,
                  {QCoreApplication::applicationFilePath(), filter});
    ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
    const bool finished = process.waitForFinished(timeoutMs);
    const QString output = QString::fromLocal8Bit(process.readAll());
    if (!finished)
        process.kill(), process.waitForFinished();
    ASSERT_TRUE(finished) << "the re-run did not finish:\n" << output.toStdString();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == kEnvironmentUnavailable)
        GTEST_SKIP() << output.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace tw::test
