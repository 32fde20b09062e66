// The settings file: read once, written only for a change, through a user's link, never
// through anything but a regular file, and never left worse by a write that failed.
#include "platform/SettingsFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tw;
using tw::test::SpecialFile;

namespace {

struct stat statusOf(const QString &path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

class SettingsFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("plomet/Tonewick.conf"));
};

} // namespace

// The user keeps the file among their dotfiles: reading it and assigning the values it holds
// (or the defaults of keys it lacks) leaves the file untouched; a change goes into their file,
// and the link stays.
TEST_F(SettingsFileTest, ALinkedFileIsWrittenThroughOnlyForAChange)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("plomet")));
    const QString mine = dir.filePath(QStringLiteral("dotfiles-Tonewick.conf"));
    const QByteArray text = "# my settings\n[General]\nmaxVolumeDB=-30\nreceiverHost=amp.local\n";
    test::writeFileBytes(mine, text);
    ::chmod(QFile::encodeName(mine).constData(), 0644);
    ASSERT_TRUE(QFile::link(mine, path));
    const struct stat before = statusOf(mine);

    auto file = SettingsFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->value(QStringLiteral("maxVolumeDB")).toDouble(), -30.0);
    EXPECT_EQ(file->setValue(QStringLiteral("maxVolumeDB"), -30.0), std::nullopt);
    EXPECT_EQ(file->setValue(QStringLiteral("receiverHost"), QStringLiteral("amp.local")), std::nullopt);
    EXPECT_EQ(file->remove(QStringLiteral("apiPort")), std::nullopt);
    const struct stat after = statusOf(mine);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(test::fileBytes(mine), text);

    EXPECT_EQ(file->setValue(QStringLiteral("maxVolumeDB"), -25.0), std::nullopt);
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(test::fileBytes(mine), QByteArray("# my settings\n[General]\nmaxVolumeDB=-25\nreceiverHost=amp.local\n"));
    EXPECT_EQ(SettingsFile::open(path)->value(QStringLiteral("maxVolumeDB")).toDouble(), -25.0);
}

// No file yet: nothing is made until a value changes, then the file (0600) and its folder.
TEST_F(SettingsFileTest, NothingIsMadeUntilAValueChanges)
{
    auto file = SettingsFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->contains(QStringLiteral("apiEnabled")));
    EXPECT_EQ(file->remove(QStringLiteral("apiEnabled")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).path()));
    EXPECT_EQ(file->setValue(QStringLiteral("apiEnabled"), true), std::nullopt);
    EXPECT_EQ(test::fileBytes(path), QByteArray("[General]\napiEnabled=true\n"));
    EXPECT_EQ(statusOf(path).st_mode & 07777, 0600u);
}

TEST_F(SettingsFileTest, AnythingButARegularFileIsRefusedWhenOpened)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("plomet")));
    for (const SpecialFile kind : {SpecialFile::fifo, SpecialFile::zeroDevice, SpecialFile::folder, SpecialFile::socket}) {
        SCOPED_TRACE(test::specialFileName(kind));
        QFile::remove(path);
        QDir(path).removeRecursively();
        if (!test::makeSpecialFile(path, kind))
            continue; // a device needs root
        QString error;
        EXPECT_EQ(SettingsFile::open(path, &error), nullptr);
        EXPECT_EQ(error, path + QStringLiteral(" is %1, not a regular file").arg(test::specialFileName(kind)));
    }
}

// A full file system: the change is refused with the reason; the file and the value read stay
// as they were. Another program's edit of another key meanwhile is kept by the next change.
TEST_F(SettingsFileTest, AFailedWriteLeavesTheFileAndTheValueAsTheyWere)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("plomet")));
    const QByteArray text = "[General]\nreceiverHost=amp.local\n" + QByteArray(5000, ';') + '\n';
    test::writeFileBytes(path, text);
    auto file = SettingsFile::open(path);
    ASSERT_TRUE(file);
    std::optional<QString> failure;
    {
        const test::ScopedFileSizeLimit full(4096);
        failure = file->setValue(QStringLiteral("receiverHost"), QStringLiteral("other.local"));
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith(path)) << failure->toStdString();
    EXPECT_EQ(test::fileBytes(path), text);
    EXPECT_EQ(file->value(QStringLiteral("receiverHost")).toString(), QStringLiteral("amp.local"));
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tonewick.conf")});

    test::writeFileBytes(path, "[General]\nreceiverHost=amp.local\napiPort=9000\n");
    EXPECT_EQ(file->setValue(QStringLiteral("maxVolumeDB"), -30.0), std::nullopt);
    EXPECT_EQ(test::fileBytes(path), QByteArray("[General]\nreceiverHost=amp.local\napiPort=9000\nmaxVolumeDB=-30\n"));
}
