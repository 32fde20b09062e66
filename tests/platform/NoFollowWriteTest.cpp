// Writing a file of ours into a shared folder: whatever lies at the path (nothing, our old
// file, a link to another file, a dangling link) ends as our regular file with the new
// contents; a link's target is left byte for byte as it was, and no scratch file stays behind.
#include "platform/NoFollowWrite.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tw;

namespace {

class NoFollowWriteTest : public ::testing::Test {
protected:
    NoFollowWriteTest() : oldMask(::umask(022)) {}
    ~NoFollowWriteTest() override { ::umask(oldMask); }

    QStringList folderEntries() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    mode_t oldMask;
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    QString path = folder.filePath(QStringLiteral("entry.desktop"));
    QString target = elsewhere.filePath(QStringLiteral("authorized_keys"));
};

TEST_F(NoFollowWriteTest, WhateverLiesAtThePathBecomesOurRegularFile)
{
    const QByteArray keys = "ssh-ed25519 AAAA precious\n";
    const struct {
        const char *what;
        std::function<void()> prepare;
        bool targetExists;
    } cases[] = {
        {"nothing", [] {}, false},
        {"our old file", [&] { test::writeFileBytes(path, "old\n"); }, false},
        {"a link to another file", [&] { test::writeFileBytes(target, keys); ASSERT_TRUE(QFile::link(target, path)); }, true},
        {"a dangling link", [&] { ASSERT_TRUE(QFile::link(target, path)); }, false},
        {"a link to a link", [&] {
             test::writeFileBytes(target, keys);
             ASSERT_TRUE(QFile::link(target, elsewhere.filePath(QStringLiteral("hop"))));
             ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("hop")), path));
         }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        QFile::remove(target);
        QFile::remove(elsewhere.filePath(QStringLiteral("hop")));
        c.prepare();
        ASSERT_EQ(writeFileNoFollow(path, "[Desktop Entry]\n", 0644), std::nullopt);

        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "the path is still a link";
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        EXPECT_EQ(test::fileBytes(path), QByteArray("[Desktop Entry]\n"));
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("entry.desktop")}) << "a scratch file stayed";
        if (c.targetExists)
            EXPECT_EQ(test::fileBytes(target), keys) << "the link's target was written";
        else
            EXPECT_FALSE(QFile::exists(target)) << "the dangling link's target was created";
    }
}

TEST_F(NoFollowWriteTest, APrivateFileIsReadableByItsOwnerOnly)
{
    ::umask(0);
    ASSERT_EQ(writeFileNoFollow(path, "secret", 0600), std::nullopt);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A write killed halfway leaves its scratch file: the next write of the same path removes
// those that are surely its own leftovers (its naming, a regular file, ours, not locked by a
// write in progress) and leaves everything else as it was.
TEST_F(NoFollowWriteTest, TheNextWriteRemovesTheScratchFilesAKilledWriteLeft)
{
    const QString hex = QStringLiteral("0123456789abcdef");
    const QString left = QStringLiteral(".entry.desktop.%1.tmp").arg(hex);
    const QString alsoLeft = QStringLiteral(".entry.desktop.fedcba9876543210.tmp");
    const QStringList kept = {
        QStringLiteral(".entry.desktop.0123.tmp"),                 // not its naming
        QStringLiteral(".entry.desktop.0123456789ABCDEF.tmp"),     // not its naming
        QStringLiteral(".other.desktop.%1.tmp").arg(hex),          // another file's
        QStringLiteral(".entry.desktop.aaaaaaaaaaaaaaaa.tmp"),     // a folder
        QStringLiteral(".entry.desktop.bbbbbbbbbbbbbbbb.tmp"),     // a link
        QStringLiteral(".entry.desktop.cccccccccccccccc.tmp"),     // a write in progress (locked)
        QStringLiteral(".entry.desktop.dddddddddddddddd.tmp"),     // another user's
    };
    for (const QString &name : QStringList{left, alsoLeft} + kept)
        test::writeFileBytes(folder.filePath(name), "scratch");
    ASSERT_TRUE(QFile::remove(folder.filePath(kept[3])));
    ASSERT_TRUE(QDir(folder.path()).mkdir(kept[3]));
    ASSERT_TRUE(QFile::remove(folder.filePath(kept[4])));
    ASSERT_TRUE(QFile::link(target, folder.filePath(kept[4])));
    test::writeFileBytes(target, "keys");
    const int inProgress = ::open(QFile::encodeName(folder.filePath(kept[5])).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inProgress, 0);
    ASSERT_EQ(::flock(inProgress, LOCK_EX), 0);
    const bool othersFile = ::geteuid() == 0
        && ::chown(QFile::encodeName(folder.filePath(kept[6])).constData(), 65534, 65534) == 0;

    ASSERT_EQ(writeFileNoFollow(path, "[Desktop Entry]\n", 0644), std::nullopt);
    ::close(inProgress);

    QStringList expected = kept;
    if (!othersFile)
        expected.removeAll(kept[6]); // only root can give a file away: it was ours, so it went
    expected << QStringLiteral("entry.desktop");
    expected.sort();
    QStringList entries = folderEntries();
    entries.sort();
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(test::fileBytes(path), QByteArray("[Desktop Entry]\n"));
    EXPECT_EQ(test::fileBytes(target), QByteArray("keys"));
}

TEST_F(NoFollowWriteTest, AFailureLeavesThePathAndTheFolderAsTheyWere)
{
    const struct {
        const char *what;
        QString path;
    } cases[] = {
        {"a folder in the way", folder.filePath(QStringLiteral("taken"))},
        {"no such folder", folder.filePath(QStringLiteral("missing/entry.desktop"))},
        {"a folder's own name", folder.path() + QStringLiteral("/.")},
    };
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken")));
    test::writeFileBytes(folder.filePath(QStringLiteral("taken/inside")), "kept");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> error = writeFileNoFollow(c.path, "x", 0644);
        ASSERT_TRUE(error.has_value());
        EXPECT_FALSE(error->isEmpty());
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("taken")});
    }
    EXPECT_EQ(test::fileBytes(folder.filePath(QStringLiteral("taken/inside"))), QByteArray("kept"));
}

} // namespace
