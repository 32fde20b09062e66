// The settings and scene files: a regular file, or a link to one, is read whole and replaced
// atomically through the link; anything else at the path is refused at once and left as it
// is; a write that the file system refuses leaves the old file and no scratch file.
#include "platform/RegularFile.h"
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

mode_t nodeType(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

class RegularFileTest : public ::testing::Test {
protected:
    QStringList entries() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Name);
    }

    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("scenes.json"));
};

} // namespace

// A FIFO with no writer, a device that never ends and a folder, each at the path or at the end
// of a link: reading is refused without waiting, writing leaves the node as it was.
TEST_F(RegularFileTest, AnythingButARegularFileIsRefusedAtOnceAndLeftAlone)
{
    for (const SpecialFile kind : {SpecialFile::fifo, SpecialFile::zeroDevice, SpecialFile::folder}) {
        for (const bool throughLink : {false, true}) {
            SCOPED_TRACE(std::string(test::specialFileName(kind)) + (throughLink ? " behind a link" : ""));
            QTemporaryDir dir;
            const QString at = dir.filePath(QStringLiteral("Tonewick.conf"));
            const QString node = throughLink ? dir.filePath(QStringLiteral("node")) : at;
            if (!test::makeSpecialFile(node, kind)) {
                ASSERT_EQ(kind, SpecialFile::zeroDevice) << "only a device needs root";
                continue;
            }
            if (throughLink) {
                ASSERT_TRUE(QFile::link(node, at));
            }
            const mode_t type = nodeType(node);

            const RegularFileRead read = readRegularFile(at, 1 << 20);
            EXPECT_EQ(read.result, RegularFileRead::Result::failed);
            EXPECT_EQ(read.error, at + QStringLiteral(" is %1, not a regular file").arg(test::specialFileName(kind)));
            EXPECT_TRUE(read.bytes.isEmpty());

            const std::optional<QString> written = replaceRegularFile(at, "[General]\n", 0600);
            ASSERT_TRUE(written.has_value());
            EXPECT_TRUE(written->endsWith(QStringLiteral(" is %1, not a regular file").arg(test::specialFileName(kind))))
                << written->toStdString();
            EXPECT_EQ(nodeType(node), type);
            EXPECT_EQ(QFileInfo(at).isSymLink(), throughLink);
        }
    }
}

TEST_F(RegularFileTest, ReadsUpToTheBoundAndNoFurther)
{
    EXPECT_EQ(readRegularFile(path, 16).result, RegularFileRead::Result::missing);
    test::writeFileBytes(path, "0123456789abcdef");
    const RegularFileRead whole = readRegularFile(path, 16);
    EXPECT_EQ(whole.result, RegularFileRead::Result::read);
    EXPECT_EQ(whole.bytes, QByteArray("0123456789abcdef"));
    const RegularFileRead over = readRegularFile(path, 15);
    EXPECT_EQ(over.result, RegularFileRead::Result::failed);
    EXPECT_EQ(over.error, path + QStringLiteral(" is larger than 15 bytes"));
}

// A user's dotfiles: the path is a link (relative, through a second link) to their own file.
// It is read and written through; both links stay links.
TEST_F(RegularFileTest, ALinkToARegularFileIsReadAndWrittenThrough)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("dotfiles/config")));
    const QString target = folder.filePath(QStringLiteral("dotfiles/config/scenes.json"));
    test::writeFileBytes(target, "[]\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("config/scenes.json"), folder.filePath(QStringLiteral("dotfiles/current"))));
    ASSERT_EQ(::symlink("dotfiles/current", QFile::encodeName(path).constData()), 0);

    const RegularFileRead read = readRegularFile(path, 1 << 20);
    EXPECT_EQ(read.result, RegularFileRead::Result::read);
    EXPECT_EQ(read.bytes, QByteArray("[]\n"));

    ASSERT_EQ(replaceRegularFile(path, "[{}]\n", 0600), std::nullopt);
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("dotfiles/current"))).isSymLink());
    EXPECT_EQ(test::fileBytes(target), QByteArray("[{}]\n"));
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("dotfiles/config"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("scenes.json")});
}

// The file system takes no more bytes halfway through the new contents: the write answers
// with the reason, the old file is whole and no scratch file is left.
TEST_F(RegularFileTest, AWriteTheFileSystemRefusesLeavesTheOldFile)
{
    const QByteArray old = QByteArray(3000, 'o');
    test::writeFileBytes(path, old);
    std::optional<QString> failure;
    {
        const test::ScopedFileSizeLimit full(4096);
        failure = replaceRegularFile(path, QByteArray(100000, 'n'), 0600);
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith(path + QStringLiteral(": "))) << failure->toStdString();
    EXPECT_EQ(test::fileBytes(path), old);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("scenes.json")});

    ASSERT_EQ(replaceRegularFile(path, "new\n", 0600), std::nullopt);
    EXPECT_EQ(test::fileBytes(path), QByteArray("new\n"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}
