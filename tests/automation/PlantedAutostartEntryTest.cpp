// The real application launched over whatever another program planted at the path of its
// autostart entry: it reads the entry without waiting and within a bound, so a FIFO there
// (whose plain open waits for a writer) or a link to /dev/zero (whose plain read never ends)
// holds up neither the launch nor its API, nor fills its memory.
#include "tests/automation/AppUnderTest.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace tw::test {
namespace {

constexpr auto kToken = "autostart-token-5b1e";
// Far above what the application holds after a launch, far below what an endless read costs.
constexpr qint64 kLargestPeakKiB = 512 * 1024;

// The most memory the process has held so far (VmHWM), in KiB; -1 when unreadable.
qint64 peakMemoryKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

TEST(PlantedAutostartEntry, ALaunchAnswersItsApiAsUsual)
{
    if (builtProgram(QStringLiteral("tonewick")).isEmpty())
        GTEST_SKIP() << "build the tonewick binary first";
    const struct {
        const char *what;
        std::function<bool(const QString &)> plant;
    } cases[] = {
        {"a FIFO", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to /dev/zero", [](const QString &path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AppUnderTest app;
        const QString entry = app.home() + QStringLiteral("/config/autostart/com.plomet.Tonewick.desktop");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
        ASSERT_TRUE(c.plant(entry));

        // Both wait as long as a launch on a loaded machine may take, and no longer.
        const QString base =
            app.startWithAPI({QStringLiteral("--mock")}, {{QStringLiteral("apiMockToken"), QString::fromLatin1(kToken)}});
        EXPECT_FALSE(base.isEmpty()) << app.log().toStdString();
        if (base.isEmpty())
            continue;
        const HttpReply status = curlRequest(QStringLiteral("GET"), base + QStringLiteral("/status"), QString::fromLatin1(kToken));
        EXPECT_EQ(status.status, 200) << status.body.toStdString();
        const qint64 peak = peakMemoryKiB(app.pid());
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, kLargestPeakKiB);
        app.stop();
    }
}

} // namespace
} // namespace tw::test
