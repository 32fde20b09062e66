// The settings and scene files: a regular file, or a link to one, is read whole and replaced
// atomically through the link; anything else at the path is refused at once and left as it
// is; a write that the file system refuses leaves the old file and no scratch file.
#include "platform/RegularFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SpecialFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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
    for (const SpecialFile kind : {SpecialFile::fifo, SpecialFile::zeroDevice, SpecialFile::folder, SpecialFile::socket}) {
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

// Every regular file under `root`, not through links, with its contents.
QMap<QString, QByteArray> filesUnder(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files.insert(QDir(root).relativeFilePath(file), test::fileBytes(file));
    }
    return files;
}

// A chain of links as a user's dotfiles lay them out, absolute and relative, through linked
// folders and `..`: a write reaches exactly the file that a read of the same path reads (the
// one the kernel reaches), touches no other file, and every link stays a link. Where the last
// link leads nowhere, the file is made where it leads.
TEST_F(RegularFileTest, AWriteReachesTheFileAReadOfThePathReadsThroughAnyChainOfLinks)
{
    const auto link = [](const QString &target, const QString &at) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(at).path()));
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0)
            << at.toStdString();
    };
    const auto file = [](const QString &at, const QByteArray &bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(at).path()));
        test::writeFileBytes(at, bytes);
    };
    const struct {
        const char *what;
        std::function<void(const QString &root)> prepare;
        const char *reached; // under root
    } cases[] = {
        {"an absolute link",
         [&](const QString &root) {
             file(root + "/store/scenes.json", "old");
             link(root + "/store/scenes.json", root + "/home/scenes.json");
         },
         "store/scenes.json"},
        {"a linked data folder, then `..` out of it (the textual folder exists too)",
         [&](const QString &root) {
             file(root + "/store/dotfiles/scenes.json", "old");
             ASSERT_TRUE(QDir().mkpath(root + "/store/share/Tonewick"));
             ASSERT_TRUE(QDir().mkpath(root + "/home/.local/dotfiles"));
             file(root + "/home/.local/dotfiles/scenes.json", "decoy");
             link("../../store/share", root + "/home/.local/share");
             link("../../dotfiles/scenes.json", root + "/store/share/Tonewick/scenes.json");
         },
         "store/dotfiles/scenes.json"},
        {"a linked data folder, then `..` out of it (no textual folder)",
         [&](const QString &root) {
             file(root + "/store/dotfiles/scenes.json", "old");
             ASSERT_TRUE(QDir().mkpath(root + "/store/share/Tonewick"));
             link(root + "/store/share", root + "/home/.local/share");
             link("../../dotfiles/scenes.json", root + "/store/share/Tonewick/scenes.json");
         },
         "store/dotfiles/scenes.json"},
        {"`..` after a linked folder inside the target",
         [&](const QString &root) {
             file(root + "/store/deep/scenes.json", "old");
             ASSERT_TRUE(QDir().mkpath(root + "/store/deep/config"));
             file(root + "/home/links/scenes.json", "decoy");
             link("../../store/deep/config", root + "/home/links/config");
             link("links/config/../scenes.json", root + "/home/scenes.json");
         },
         "store/deep/scenes.json"},
        {"a chain whose last link leads nowhere, through a linked folder",
         [&](const QString &root) {
             ASSERT_TRUE(QDir().mkpath(root + "/store/fresh"));
             ASSERT_TRUE(QDir().mkpath(root + "/store/share"));
             link("../store/share", root + "/home/share");
             link("../fresh/scenes.json", root + "/store/share/scenes.json");
             link("share/scenes.json", root + "/home/scenes.json");
         },
         "store/fresh/scenes.json"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString root = dir.path();
        c.prepare(root);
        const QString at = root + (QFileInfo::exists(root + "/home/.local") ? "/home/.local/share/Tonewick/scenes.json"
                                                                             : "/home/scenes.json");
        QMap<QString, QByteArray> expected = filesUnder(root);
        expected.insert(QString::fromLatin1(c.reached), "new");

        ASSERT_EQ(replaceRegularFile(at, "new", 0600), std::nullopt);
        const RegularFileRead read = readRegularFile(at, 1 << 20);
        EXPECT_EQ(read.result, RegularFileRead::Result::read);
        EXPECT_EQ(read.bytes, QByteArray("new"));
        EXPECT_EQ(filesUnder(root), expected);
        EXPECT_TRUE(QFileInfo(at).isSymLink());
    }
}

// A link loop at the path: reading and writing give the reason, nothing is written.
TEST_F(RegularFileTest, ALinkLoopIsAnErrorForReadAndWrite)
{
    ASSERT_EQ(::symlink("other.json", QFile::encodeName(path).constData()), 0);
    ASSERT_EQ(::symlink("scenes.json", QFile::encodeName(folder.filePath(QStringLiteral("other.json"))).constData()), 0);
    const QString reason = QStringLiteral("Too many levels of symbolic links");
    const RegularFileRead read = readRegularFile(path, 1 << 20);
    EXPECT_EQ(read.result, RegularFileRead::Result::failed);
    EXPECT_EQ(read.error, path + QStringLiteral(": ") + reason);
    const std::optional<QString> written = replaceRegularFile(path, "new", 0600);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, path + QStringLiteral(": ") + reason);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("other.json"), QStringLiteral("scenes.json")}));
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
