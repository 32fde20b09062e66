#pragma once
// Runs test cases of this binary inside the AirPlay rig (tests/rigs/airplay-rig.sh): a network
// namespace with a real shairport-sync, one rig start for all the cases the filter names.
// Inside, the rig's environment (TW_RIG_HOST, TW_RIG_PORT, TW_RIG_CAPTURE, TW_RIG_LOG, ...)
// is set; outside it is not, and cases meant for the inside skip themselves.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#ifndef TONEWICK_RIG_TURN_WAIT_SECONDS
#error "cases that use the AirPlay rig go in a file named *RigTest.cpp (cmake/TonewickTargets.cmake)"
#endif

namespace tw::test {

// True inside the rig.
inline bool insideAirPlayRig() { return !qEnvironmentVariable("TW_RIG_CAPTURE").isEmpty(); }

inline QString airPlayRigScript() { return QStringLiteral(TONEWICK_SOURCE_DIR "/tests/rigs/airplay-rig.sh"); }

// One rig runs at a time on this machine: each carries a receiver, a sound server and real-time
// audio, and two at once starve each other's audio threads on a small machine. Within one test
// run CTest already runs the rig's cases one after another (their binary's cases share a
// resource lock); the lock file makes separate runs take turns too. Waiting for a turn has a
// bound of its own, which the cases' CTest time-out leaves room for beside the rig run itself.
class AirPlayRigTurn {
public:
    explicit AirPlayRigTurn(std::chrono::seconds bound)
        : fd_(::open("/tmp/tonewick-airplay-rig.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ < 0)
            return; // no lock file here: nothing to take turns with
        const auto end = std::chrono::steady_clock::now() + bound;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() >= end) {
                ::close(fd_);
                fd_ = -1;
                taken_ = false;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~AirPlayRigTurn()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    AirPlayRigTurn(const AirPlayRigTurn &) = delete;
    AirPlayRigTurn &operator=(const AirPlayRigTurn &) = delete;

    // False when another run held the rig for the whole bound.
    bool taken() const { return taken_; }

private:
    int fd_;
    bool taken_ = true;
};

// Runs this binary's cases matching filter inside one rig started with rigOptions (e.g.
// {"--interrupt"}) for at most timeoutMs (and never beyond the rig's run limit); every case
// must pass. Skips when the rig cannot be made here, or when another test run keeps it busy
// for longer than the wait's bound.
inline void runInsideAirPlayRig(const QStringList &rigOptions, const QString &filter, int timeoutMs = 90000)
{
    const AirPlayRigTurn turn(std::chrono::seconds(TONEWICK_RIG_TURN_WAIT_SECONDS));
    if (!turn.taken())
        GTEST_SKIP() << "another test run kept the AirPlay rig busy for " << TONEWICK_RIG_TURN_WAIT_SECONDS << " s";
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = rigOptions;
    args << QStringLiteral("--") << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_filter=") + filter;
    process.start(airPlayRigScript(), args);
    ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
    const bool finished = process.waitForFinished(std::min(timeoutMs, TONEWICK_RIG_RUN_SECONDS * 1000));
    if (!finished) {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill(), process.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    ASSERT_TRUE(finished) << "the rig run did not finish:\n" << output.toStdString();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 77)
        GTEST_SKIP() << output.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ]"))) << output.toStdString();
}

// The bytes a file gained since `from`.
inline QByteArray fileTail(const QString &path, qint64 from)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return {};
    return file.readAll();
}

inline qint64 fileSize(const QString &path) { return QFile(path).size(); }

} // namespace tw::test
