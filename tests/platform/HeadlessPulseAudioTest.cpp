// The sound server the capture tests start: on a machine busy with many tests at once it comes
// up well after the second it takes when idle, and the tests still get it. A stand-in for the
// pulseaudio program waits before it starts the real one.

#include "tests/support/HeadlessPulseAudio.h"
#include "tests/support/ScopedEnvironment.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(HeadlessPulseAudio, AServerThatIsSlowToComeUpStillStarts)
{
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulseaudio.isEmpty())
        GTEST_SKIP() << "pulseaudio is not installed";
    QTemporaryDir bin;
    QFile slow(bin.filePath(QStringLiteral("pulseaudio")));
    ASSERT_TRUE(slow.open(QIODevice::WriteOnly));
    slow.write(QStringLiteral("#!/bin/sh\nsleep 7\nexec %1 \"$@\"\n").arg(pulseaudio).toUtf8());
    slow.close();
    ASSERT_TRUE(slow.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const test::ScopedEnvironment path("PATH", QFile::encodeName(bin.path()) + ':' + qgetenv("PATH"));

    const test::HeadlessPulseAudio server;
    ASSERT_TRUE(server.isRunning()) << server.log().toStdString();
    EXPECT_EQ(server.defaultSink(), QStringLiteral("speakers"));
}

} // namespace
} // namespace tw
