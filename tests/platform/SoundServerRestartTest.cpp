// The sound server's memory of each application's output outlives a restart of the server while
// the desktop's sound is captured, as it does without Tonewick: the record that undoes the
// routing is kept in a private file of ours beside the server, which the next capture, the
// later tries of a stop, or the next launch use by name once the server is back. A record of
// another server or of another live run is left alone, a link at the file's path is replaced
// and never followed, and a stream with a sink of its own goes back there also when the user
// chose another default meanwhile.

#include "platform/PrivateSinkRouting.h"
#include "platform/PulseConnection.h"
#include "platform/SoundRoutingFile.h"
#include "platform/SoundServerCapture.h"
#include "platform/SoundServerQueue.h"
#include "tests/support/SoundServerTestKit.h"
#include "tests/support/HeadlessPulseAudio.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/PlantedLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <pulse/def.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include <sys/stat.h>

namespace tw {
namespace {

using test::applicationEntry;
using test::Collected;
using test::HeadlessPulseAudio;
using test::streamMemory;

const QString kSpeakers = QStringLiteral("speakers");
const QString kHeadphones = QStringLiteral("headphones");
// An application whose streams the user sent to the headphones.
const QString kPinned = QStringLiteral("tw-pinned");

bool eventually(const std::function<bool()> &holds, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The file's mode bits, or -1 when the path is not a regular file.
int regularFileMode(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return int(status.st_mode & 07777);
}

class SoundServerRestartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.log().toStdString();
        ASSERT_TRUE(test::pinApplication(kPinned, kHeadphones));
        pinned = playPinned();
        ASSERT_TRUE(eventually([this] { return server.sinkOfEachApplication().value(kPinned) == kHeadphones; },
                               std::chrono::seconds(5)))
            << "the stream memory did not send the application to the headphones";
        identity = test::serverIdentity();
        ASSERT_FALSE(identity.isEmpty());
    }
    void TearDown() override
    {
        for (QProcess *player : {pinned.get(), fresh.get()})
            if (player) {
                player->kill();
                player->waitForFinished();
            }
    }

    // A stream of the pinned application, placed by the stream memory alone.
    std::unique_ptr<QProcess> playPinned() const { return server.playTone(660, 0.5, 60, {QString(), kPinned, true}); }

    // What the user has after the routing: the default back, the application's entry naming
    // the headphones, and a new stream of it playing there.
    void expectEachOutputAsBefore()
    {
        EXPECT_EQ(server.defaultSink(), kSpeakers);
        EXPECT_FALSE(server.sinkNames().contains(QLatin1String(kPrivateSinkName)));
        EXPECT_EQ(streamMemory().value(applicationEntry(kPinned)), kHeadphones);
        fresh = playPinned();
        EXPECT_TRUE(eventually([this] { return server.sinkOfEachApplication().value(kPinned) == kHeadphones; },
                               std::chrono::seconds(5)))
            << "a new stream of the application plays on " << server.sinkOfEachApplication().value(kPinned).toStdString();
        EXPECT_FALSE(QFileInfo::exists(soundRoutingFilePath(identity))) << "the record stayed behind";
    }

    HeadlessPulseAudio server;
    std::unique_ptr<QProcess> pinned;
    std::unique_ptr<QProcess> fresh;
    QString identity;
    Collected collected;
};

// The capture moves the application's stream, and the server then remembers no sink for it;
// the server restarts (its streams end) and the record inside it is gone with it.
TEST_F(SoundServerRestartTest, ARestartWhileCapturingKeepsEachApplicationsOutput)
{
    struct Case {
        const char *what;
        bool sessionGoesOn; // a new capture starts once the server is back; else the stop's later tries
    };
    const Case cases[] = {
        {"back after a second: the next capture puts it back", true},
        {"back after the capture gave up: the stop's later tries put it back", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != cases) { // the first case's stream ended with its server
            pinned->kill();
            pinned->waitForFinished();
            pinned = playPinned();
            ASSERT_TRUE(eventually([this] { return server.sinkOfEachApplication().value(kPinned) == kHeadphones; },
                                   std::chrono::seconds(5)));
        }
        SoundServerCapture capture = collected.makeCapture();
        ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Started>(capture.start()));
        ASSERT_EQ(server.sinkOfEachApplication().value(kPinned), QLatin1String(kPrivateSinkName));
        ASSERT_TRUE(streamMemory().value(applicationEntry(kPinned)).isEmpty()) << "the routing left the pin in place";
        EXPECT_EQ(regularFileMode(soundRoutingFilePath(identity)), 0600);

        const int reportsBefore = collected.defaultChanges;
        server.stopServer();
        ASSERT_TRUE(eventually([&] { return collected.defaultChanges > reportsBefore; }, std::chrono::seconds(5)))
            << "the capture did not report the server's end";
        // As the application does: the capture stops (nothing to undo on a server that is gone) ...
        EXPECT_FALSE(SoundServerQueue::instance().run(std::function<bool()>([&capture] { return capture.stop().complete; }))
                         .result());
        if (c.sessionGoesOn) {
            QThread::msleep(1000);
            ASSERT_TRUE(server.startServer()) << server.log().toStdString();
            // ... and the next capture starts on the server that is back.
            SoundServerCapture next = collected.makeCapture();
            ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Started>(next.start()));
            EXPECT_EQ(streamMemory().value(applicationEntry(kPinned)), kHeadphones)
                << "the entry is not back while the desktop is captured";
            EXPECT_TRUE(next.stop().complete);
        } else {
            // ... and tries again later, while the session has failed and the server is away.
            SoundServerQueue::instance().post([&capture] { capture.retryUndoLater({}); });
            QThread::msleep(3000);
            ASSERT_TRUE(server.startServer()) << server.log().toStdString();
            EXPECT_TRUE(eventually([] { return streamMemory().value(applicationEntry(kPinned)) == kHeadphones; },
                                   std::chrono::seconds(6)));
        }
        expectEachOutputAsBefore();
        fresh->kill();
        fresh->waitForFinished();
    }
}

// A record that a run left in its file (it ended while its server was away, or before it saw
// the server return) on a server that restarted: the application's entry names no sink and the
// restarted server fell back on the headphones as its default.
TEST_F(SoundServerRestartTest, ALeftoverRecordIsUndoneAtLaunchUnlessItIsAnotherServersOrALiveRunsOwn)
{
    QProcess stranger; // a live process of another program
    stranger.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(stranger.waitForStarted());
    struct Case {
        const char *what;
        RoutingOwner owner;
        QString madeOn; // the server the record names
        bool undone;
    };
    const QString elsewhere = QStringLiteral("another-machine unix:/run/user/1000/pulse/native");
    const Case cases[] = {
        {"a live run's, whose server restarted", {stranger.processId(), 0}, identity, false},
        {"another server's", {stranger.processId(), 1}, elsewhere, false},
        {"an ended run's", {stranger.processId(), 1}, identity, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RoutingRecord record{kSpeakers, c.owner, 7, {{3, kHeadphones}}, {{applicationEntry(kPinned), kHeadphones}}};
        ASSERT_FALSE(writeSoundRoutingFile(c.madeOn, record).has_value());
        if (c.madeOn != identity) { // even at this server's path, a record naming another is not this one's
            ASSERT_TRUE(QFile::copy(soundRoutingFilePath(c.madeOn), soundRoutingFilePath(identity)));
        }
        ASSERT_TRUE(test::pinApplication(kPinned, QString()));
        server.pactl({QStringLiteral("set-default-sink"), kHeadphones});

        recoverPrivateSinkRouting();
        if (c.undone) {
            expectEachOutputAsBefore();
            continue;
        }
        EXPECT_EQ(streamMemory().value(applicationEntry(kPinned)), QString());
        EXPECT_EQ(server.defaultSink(), kHeadphones);
        EXPECT_TRUE(QFileInfo::exists(soundRoutingFilePath(identity)));
        if (c.madeOn == identity) {
            // Nor does a capture take it over while that run lives.
            SoundServerCapture capture = collected.makeCapture();
            const auto refused = capture.start();
            ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Failure>(refused));
            EXPECT_EQ(std::get<SoundServerCapture::Failure>(refused).code, PA_ERR_EXIST);
        }
        QFile::remove(soundRoutingFilePath(identity));
        QFile::remove(soundRoutingFilePath(elsewhere));
    }
    stranger.kill();
    stranger.waitForFinished();
}

// The folder is made private, the file is only its owner's, and whatever lies at its path (a
// link to a file of the user's) is replaced by our file; the link's target stays as it was.
TEST_F(SoundServerRestartTest, TheRecordIsAPrivateFileWrittenWithoutFollowingALink)
{
    const QString path = soundRoutingFilePath(identity);
    EXPECT_EQ(QFileInfo(path).path(), server.stateFolder() + QStringLiteral("/tonewick"));
    {
        SoundServerCapture capture = collected.makeCapture();
        ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Started>(capture.start()));
        EXPECT_EQ(regularFileMode(path), 0600);
        EXPECT_EQ(QFile(QFileInfo(path).path()).permissions() & 0x0077, 0) << "the folder is open to others";
        const std::optional<RoutingRecord> kept = readSoundRoutingFile(identity);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->previousDefault, kSpeakers);
        ASSERT_EQ(kept->memory.size(), 1u);
        EXPECT_EQ(kept->memory.front().name, applicationEntry(kPinned));
        EXPECT_EQ(kept->memory.front().device, kHeadphones);
        EXPECT_TRUE(capture.stop().complete);
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    const QTemporaryDir elsewhere;
    const QString precious = elsewhere.filePath(QStringLiteral("authorized_keys"));
    ASSERT_TRUE(tw::test::plantLink(path, precious, "ssh-ed25519 AAAA the user's own\n"));
    {
        SoundServerCapture capture = collected.makeCapture();
        ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Started>(capture.start()));
        EXPECT_EQ(regularFileMode(path), 0600) << "the link is still there";
        EXPECT_TRUE(capture.stop().complete);
    }
    QFile target(precious);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("ssh-ed25519 AAAA the user's own\n"));
    EXPECT_FALSE(QFileInfo::exists(path));

    // A relative XDG_STATE_HOME is no folder at all: the default under HOME stands in.
    const test::ScopedEnvironment relative("XDG_STATE_HOME", "state");
    EXPECT_EQ(soundRoutingFolder(), QDir::homePath() + QStringLiteral("/.local/state/tonewick"));
}

// While captured, every stream follows the private sink, the default; when the user makes the
// speakers the default meanwhile, the server takes all of them there. The pinned application's
// stream still goes back to the headphones at the end.
TEST_F(SoundServerRestartTest, AStreamWithASinkOfItsOwnGoesBackThereAfterTheUserChoseAnotherDefault)
{
    const std::unique_ptr<QProcess> other = server.playTone(440, 0.5, 60); // follows the default
    ASSERT_TRUE(eventually([&] { return server.sinkOfEachApplication().size() == 2; }, std::chrono::seconds(5)));
    SoundServerCapture capture = collected.makeCapture();
    ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Started>(capture.start()));
    server.pactl({QStringLiteral("set-default-sink"), kSpeakers});
    ASSERT_TRUE(eventually([&] { return collected.defaultChanges > 0; }, std::chrono::seconds(5)));
    ASSERT_EQ(server.sinkOfEachApplication().value(kPinned), kSpeakers);
    EXPECT_TRUE(capture.stop().complete);

    const QHash<QString, QString> placed = server.sinkOfEachApplication();
    EXPECT_EQ(placed.value(kPinned), kHeadphones);
    EXPECT_EQ(placed.value(QStringLiteral("paplay")), kSpeakers);
    expectEachOutputAsBefore();
    other->kill();
    other->waitForFinished();
}

// The user makes the pinned application's own sink (the headphones) the default while the
// desktop is captured; the capture then ends, or is first replaced as the application replaces
// it on a change of output. The application's running stream keeps the headphones as its own:
// when the user makes the speakers the default afterwards, it stays where it is.
TEST_F(SoundServerRestartTest, AStreamKeepsItsOwnSinkWhenTheUserMadeThatSinkTheDefaultWhileCaptured)
{
    const std::unique_ptr<QProcess> other = server.playTone(440, 0.5, 60); // follows the default
    struct Case {
        const char *what;
        bool replaced;
    };
    const Case cases[] = {
        {"the capture ends", false},
        {"the capture is replaced, then ends", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.pactl({QStringLiteral("set-default-sink"), kSpeakers});
        pinned->kill();
        pinned->waitForFinished();
        pinned = playPinned();
        ASSERT_TRUE(eventually(
            [this] {
                const QHash<QString, QString> placed = server.sinkOfEachApplication();
                return placed.value(kPinned) == kHeadphones && placed.value(QStringLiteral("paplay")) == kSpeakers;
            },
            std::chrono::seconds(5)));

        {
            SoundServerCapture capture = collected.makeCapture();
            ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Started>(capture.start()));
            const int reportsBefore = collected.defaultChanges;
            server.pactl({QStringLiteral("set-default-sink"), kHeadphones});
            ASSERT_TRUE(eventually([&] { return collected.defaultChanges > reportsBefore; }, std::chrono::seconds(5)));
            EXPECT_TRUE(capture.stop().complete);
        }
        if (c.replaced) {
            SoundServerCapture next = collected.makeCapture();
            ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Started>(next.start()));
            EXPECT_TRUE(next.stop().complete);
        }
        EXPECT_EQ(server.defaultSink(), kHeadphones) << "the user's choice did not stay";
        EXPECT_EQ(server.sinkOfEachApplication().value(kPinned), kHeadphones);
        EXPECT_EQ(streamMemory().value(applicationEntry(kPinned)), kHeadphones);

        server.pactl({QStringLiteral("set-default-sink"), kSpeakers});
        const QHash<QString, QString> placed = server.sinkOfEachApplication();
        EXPECT_EQ(placed.value(kPinned), kHeadphones) << "the stream followed the default: its own sink was lost";
        EXPECT_EQ(placed.value(QStringLiteral("paplay")), kSpeakers);
    }
    other->kill();
    other->waitForFinished();
}

// A state folder that does not exist yet, nor the folders above it: each one made is the
// user's alone, and a folder that was there stays as it was.
TEST_F(SoundServerRestartTest, EachFolderMadeForTheRecordIsPrivate)
{
    const QTemporaryDir home;
    ASSERT_TRUE(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                       | QFile::ExeOther));
    const test::ScopedEnvironment state("XDG_STATE_HOME", (home.path() + QStringLiteral("/.local/state")).toUtf8());
    {
        SoundServerCapture capture = collected.makeCapture();
        ASSERT_TRUE(std::holds_alternative<SoundServerCapture::Started>(capture.start()));
        EXPECT_EQ(regularFileMode(soundRoutingFilePath(identity)), 0600);
        EXPECT_TRUE(capture.stop().complete);
    }
    const auto modeOf = [](const QString &path) {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
            ? int(status.st_mode & 07777)
            : -1;
    };
    EXPECT_EQ(modeOf(home.path()), 0755);
    for (const char *made : {"/.local", "/.local/state", "/.local/state/tonewick"}) {
        EXPECT_EQ(modeOf(home.path() + QLatin1String(made)), 0700) << made;
    }
}

} // namespace
} // namespace tw
