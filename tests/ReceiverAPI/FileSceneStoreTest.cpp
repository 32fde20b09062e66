// The scene file: reading, writing (sorted, pretty, atomic, owner-only), the name rule, and
// an edit made by another program that must not be overwritten.
#include "ReceiverAPI/APIJSONEncoder.h"
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/SceneList.h"

#include "tests/support/Await.h"
#include "tests/support/FolderModes.h"
#include "tests/support/PermissionChecks.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpecialFiles.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

using namespace tw;
using ReceiverAPI::PowerState;
using ReceiverAPI::Zone;

namespace {

ReceiverScene named(const QString &name)
{
    ReceiverScene scene;
    scene.name = name;
    return scene;
}

QStringList names(const QList<ReceiverScene> &scenes)
{
    QStringList out;
    for (const ReceiverScene &s : scenes)
        out << s.name;
    return out;
}

// True when the task fails with SceneStoreError. (QCoro::waitFor never returns for a task
// that throws, so the failure is caught inside a coroutine.)
QCoro::Task<bool> failsWithStoreError(QCoro::Task<QList<ReceiverScene>> task)
{
    try {
        co_await task;
    } catch (const SceneStoreError &) {
        co_return true;
    }
    co_return false;
}

class FileSceneStoreTest : public ::testing::Test {
protected:
    QString folder() const { return dir.filePath(QStringLiteral("Tonewick")); }
    QString path() const { return dir.filePath(QStringLiteral("Tonewick/scenes.json")); }

    void writeFile(const QByteArray &bytes, const QString &at = {})
    {
        QDir().mkpath(folder());
        QFile f(at.isEmpty() ? path() : at);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray readFile() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList namesInFile() const
    {
        QStringList out;
        for (const QJsonValue &v : QJsonDocument::fromJson(readFile()).array())
            out << v.toObject().value(QStringLiteral("name")).toString();
        return out;
    }

    QTemporaryDir dir;
};

// Every operation on the store fails with the reason, the listing task too: asking for and
// removing `stored`, saving `added`.
void expectEveryOperationRefused(FileSceneStore &store, const QString &reason, const QString &stored,
                                 const QString &added)
{
    const auto expectRefused = [&reason](const std::function<void()> &operation, const char *what) {
        try {
            operation();
            ADD_FAILURE() << what << " answered success";
        } catch (const SceneStoreError &e) {
            EXPECT_EQ(e.description(), reason) << what;
        }
    };
    expectRefused([&] { store.listNow(); }, "list");
    expectRefused([&] { store.sceneNow(stored); }, "scene");
    expectRefused([&] { store.saveNow(named(added)); }, "save");
    expectRefused([&] { store.removeNow(stored); }, "remove");
    EXPECT_TRUE(test::await(failsWithStoreError(store.list())));
}

} // namespace

TEST_F(FileSceneStoreTest, NoFileMeansNoScenesUntilTheFirstSaveCreatesFolderAndFile)
{
    FileSceneStore store(path());
    EXPECT_TRUE(test::await(store.list()).isEmpty());
    EXPECT_EQ(test::await(store.scene(QStringLiteral("x"))), std::nullopt);
    EXPECT_FALSE(test::await(store.remove(QStringLiteral("x"))));
    EXPECT_FALSE(QFileInfo::exists(folder()));

    EXPECT_TRUE(test::await(store.save(named(QStringLiteral("Movie")))));
    ASSERT_TRUE(QFileInfo::exists(path()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FileSceneStoreTest, NamesMatchTrimmedAndCaselessAndTheNewSpellingWins)
{
    FileSceneStore store(path());
    EXPECT_TRUE(store.saveNow(named(QStringLiteral("Movie"))));
    ReceiverScene lower = named(QStringLiteral("movie"));
    lower.volumeDb = -30;
    EXPECT_FALSE(store.saveNow(lower));
    EXPECT_EQ(names(store.listNow()), QStringList{QStringLiteral("movie")});

    EXPECT_EQ(store.sceneNow(QStringLiteral(" MOVIE ")), lower);
    EXPECT_EQ(store.sceneNow(QStringLiteral("\tMovie\t")), lower);
    EXPECT_EQ(store.sceneNow(QStringLiteral("movie\n")), std::nullopt);
    // Canonically equivalent spellings are the same name.
    store.saveNow(named(QStringLiteral("Caf\u00e9")));
    EXPECT_TRUE(store.sceneNow(QStringLiteral("CAFE\u0301")).has_value());
}

TEST_F(FileSceneStoreTest, WritesSortedByNamePrettyWithSortedKeysAndOmitsAbsentFields)
{
    FileSceneStore store(path());
    ReceiverScene gamma = named(QStringLiteral("gamma"));
    gamma.zone = Zone::zone2;
    gamma.volumeDb = -20.5;
    store.saveNow(gamma);
    store.saveNow(named(QStringLiteral("Beta")));
    store.saveNow(named(QStringLiteral("alpha")));
    EXPECT_EQ(namesInFile(), (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("gamma")}));
    EXPECT_EQ(names(store.listNow()), namesInFile());

    const QByteArray text = readFile();
    EXPECT_TRUE(text.contains('\n')) << "not pretty-printed";
    const QJsonArray array = QJsonDocument::fromJson(text).array();
    EXPECT_EQ(array.at(1).toObject().keys(), QStringList{QStringLiteral("name")});
    // Keys in ascending order on disk: name, volumeDb, zone.
    const qsizetype n = text.indexOf("\"name\": \"gamma\""), v = text.indexOf("\"volumeDb\""), z = text.indexOf("\"zone\"");
    EXPECT_TRUE(n >= 0 && n < v && v < z) << text.toStdString();
    EXPECT_FALSE(text.contains("null"));

    // A fresh store reads back the same values.
    FileSceneStore again(path());
    EXPECT_EQ(again.listNow(), store.listNow());
}

TEST_F(FileSceneStoreTest, AHandWrittenFileKeepsItsOrderUntilTheNextChange)
{
    writeFile(R"([{"zone":null,"name":"b","volumeDb":-40},{"name":"Jazz","power":"on"},{"name":"jazz"},{"name":"a"}])");
    FileSceneStore store(path());
    EXPECT_EQ(names(store.listNow()),
              (QStringList{QStringLiteral("b"), QStringLiteral("Jazz"), QStringLiteral("jazz"), QStringLiteral("a")}));
    EXPECT_EQ(store.sceneNow(QStringLiteral("JAZZ"))->power, PowerState::on);
    EXPECT_EQ(store.listNow().first().volumeDb, -40);
    EXPECT_EQ(store.listNow().first().zone, std::nullopt);

    EXPECT_TRUE(store.removeNow(QStringLiteral("jazz")));
    EXPECT_EQ(names(store.listNow()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(namesInFile(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// Saves and deletes in any order, from a hand-written file on: after each change the file holds
// what sorting the whole changed list would give (names in the locale, ignoring case, names that
// sort the same in the order they came), though a change sorts only what it must.
TEST_F(FileSceneStoreTest, EachChangeLeavesTheFileAsSortingTheWholeListWould)
{
    // A user's locale, where full-width letters sort as their ASCII twins.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    writeFile(R"([{"name":"Zulu"},{"name":"beta"},{"name":"Alpha"}])");
    QList<ReceiverScene> expected{named(QStringLiteral("Zulu")), named(QStringLiteral("beta")),
                                  named(QStringLiteral("Alpha"))};
    // Spellings that match one another, sort the same without matching (full-width letters),
    // or sort elsewhere when they replace a scene (a leading space).
    const QStringList pool{"Jazz",  "jazz",   "\uff4a\uff41\uff5a\uff5a", " Jazz", "Caf\u00e9", "CAFE\u0301", "cafe",
                           "Beta",  "beta",   "alpha",                      "Zulu",  "Movie",      "movie 2",    "Movie 10"};
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto sortAll = [&collator](QList<ReceiverScene> &scenes) {
        std::stable_sort(scenes.begin(), scenes.end(), [&collator](const ReceiverScene &a, const ReceiverScene &b) {
            return collator.compare(a.name, b.name) < 0;
        });
    };
    FileSceneStore store(path());
    QRandomGenerator random(7);
    for (int step = 0; step < 400; ++step) {
        const QString name = pool[random.bounded(static_cast<int>(pool.size()))];
        const auto match = [&name](const ReceiverScene &s) { return SceneStore::namesMatch(s.name, name); };
        if (random.bounded(4) == 0) {
            const bool removed = expected.removeIf(match) > 0;
            ASSERT_EQ(store.removeNow(name), removed);
            if (!removed)
                continue;
        } else {
            ReceiverScene scene = named(name);
            scene.volumeDb = step;
            const auto existing = std::find_if(expected.begin(), expected.end(), match);
            const bool isNew = existing == expected.end();
            if (isNew)
                expected.append(scene);
            else
                *existing = scene;
            ASSERT_EQ(store.saveNow(scene), isNew);
        }
        sortAll(expected);
        ASSERT_EQ(names(store.listNow()), names(expected)) << "step " << step << ": " << name.toStdString();
        ASSERT_EQ(namesInFile(), names(expected)) << "step " << step;
    }
    EXPECT_EQ(FileSceneStore(path()).listNow(), expected);
}

TEST_F(FileSceneStoreTest, AnInvalidFileFailsEveryOperationUntilItIsRepaired)
{
    const QByteArray bad[] = {
        R"([{"name":"x","power":"off"}])",
        R"([{"name":"x","zone":"Main"}])",
        R"([{"power":"on"}])",
        R"([{"name":3}])",
        R"([{"name":"x","volumeDb":"-20"}])",
        R"([{"name":"x","input":5}])",
        R"([{"name":"x"}, 7])",
        R"({"name":"x"})",
        R"([{"name":"x"})",
        "",
    };
    for (const QByteArray &content : bad) {
        writeFile(content);
        FileSceneStore store(path());
        for (int round = 0; round < 2; ++round) {
            EXPECT_THROW(store.listNow(), SceneStoreError) << content.toStdString();
            EXPECT_THROW(store.sceneNow(QStringLiteral("x")), SceneStoreError);
            EXPECT_THROW(store.saveNow(named(QStringLiteral("y"))), SceneStoreError);
            EXPECT_THROW(store.removeNow(QStringLiteral("x")), SceneStoreError);
            EXPECT_TRUE(test::await(failsWithStoreError(store.list())));
        }
        EXPECT_EQ(readFile(), content) << "an unreadable file was overwritten";
        writeFile(R"([{"name":"x"}])");
        EXPECT_EQ(names(store.listNow()), QStringList{QStringLiteral("x")});
    }
}

TEST_F(FileSceneStoreTest, AFailedWriteKeepsTheOldFileAndTheOldListAndTellsNoListener)
{
    // A file name of the longest length allowed leaves no room for the temporary file's
    // name, so the atomic write fails (even for root, who ignores read-only folders).
    const QString longPath = dir.filePath(QString(250, u'x') + QStringLiteral(".json"));
    writeFile(R"([{"name":"old"}])", longPath);
    FileSceneStore store(longPath);
    int heard = 0;
    store.setChangeListener([&heard] { ++heard; });
    EXPECT_EQ(names(store.listNow()), QStringList{QStringLiteral("old")});
    try {
        store.saveNow(named(QStringLiteral("new")));
        FAIL() << "the save succeeded";
    } catch (const SceneStoreError &e) {
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("The scene file could not be written"))) << e.what();
    }
    EXPECT_EQ(names(store.listNow()), QStringList{QStringLiteral("old")});
    EXPECT_THROW(store.removeNow(QStringLiteral("old")), SceneStoreError);
    EXPECT_EQ(names(store.listNow()), QStringList{QStringLiteral("old")});
    EXPECT_EQ(heard, 0);
}

// A full file system under the scene file: each save and delete fails with the reason, the file
// on disk and the list stay as they were, and a store opened afterwards (a restart) finds every
// scene.
TEST_F(FileSceneStoreTest, ASaveOnAFullFileSystemFailsAndLosesNothing)
{
    writeFile(R"([{"name":"Alpha","input":"Tuner"},{"name":"Beta"}])");
    const QByteArray before = readFile();
    FileSceneStore store(path());
    int heard = 0;
    store.setChangeListener([&heard] { ++heard; });
    ASSERT_EQ(names(store.listNow()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    {
        const test::ScopedFileSizeLimit full(16); // less than any scene list takes
        for (const QString &name : {QStringLiteral("Gamma"), QStringLiteral("Delta")}) {
            try {
                store.saveNow(named(name));
                ADD_FAILURE() << "saving " << name.toStdString() << " answered success";
            } catch (const SceneStoreError &e) {
                EXPECT_TRUE(e.description().startsWith(QStringLiteral("The scene file could not be written: ") + path()))
                    << e.what();
            }
        }
        EXPECT_THROW(store.removeNow(QStringLiteral("Alpha")), SceneStoreError);
        EXPECT_EQ(names(store.listNow()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    }
    EXPECT_EQ(readFile(), before);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("scenes.json")});
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(names(FileSceneStore(path()).listNow()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
}

// A FIFO (that nobody writes), a device that never ends, or a folder at the scene file, or at
// the end of a link from it: every operation fails at once with the reason, and the node stays.
TEST_F(FileSceneStoreTest, AnythingButARegularFileFailsEveryOperationAtOnce)
{
    QDir().mkpath(folder());
    for (const test::SpecialFile kind : {test::SpecialFile::fifo, test::SpecialFile::zeroDevice, test::SpecialFile::folder,
                                    test::SpecialFile::socket}) {
        for (const bool throughLink : {false, true}) {
            SCOPED_TRACE(std::string(test::specialFileName(kind)) + (throughLink ? " behind a link" : ""));
            const QString node = throughLink ? dir.filePath(QStringLiteral("node")) : path();
            if (!test::makeSpecialFile(node, kind))
                continue; // a device needs root
            if (throughLink) {
                ASSERT_TRUE(QFile::link(node, path()));
            }
            FileSceneStore store(path());
            const QString reason = QStringLiteral("The scene file could not be read: %1 is %2, not a regular file.")
                                       .arg(path(), QString::fromLatin1(test::specialFileName(kind)));
            expectEveryOperationRefused(store, reason, QStringLiteral("x"), QStringLiteral("y"));
            QFileInfo info(node);
            EXPECT_EQ(info.isDir(), kind == test::SpecialFile::folder);
            EXPECT_FALSE(info.isFile());
            QFile::remove(path());
            QDir(node).removeRecursively();
            QFile::remove(node);
        }
    }
}

// Something is at the scene file that cannot be reached: a link loop, or a folder on the way
// that Tonewick may not enter (checked as for any user, root included). Every operation fails
// with the reason, a save writes nothing, and the scenes are there again once it can be
// reached. Only a missing file, or a link that leads nowhere, holds no scenes.
TEST_F(FileSceneStoreTest, AFileThatCannotBeReachedFailsEveryOperationWhileAMissingOneHoldsNone)
{
    const QByteArray movie = R"([{"name":"Movie"}])";
    const auto linkAt = [](const char *target, const QString &at) {
        ASSERT_EQ(::symlink(target, QFile::encodeName(at).constData()), 0);
    };
    const struct {
        const char *what;
        std::function<void()> prepare;
        const char *reason; // empty: no scenes
    } cases[] = {
        {"a link to itself", [&] { linkAt("scenes.json", path()); }, "Too many levels of symbolic links"},
        {"a loop of two links",
         [&] {
             linkAt("other.json", path());
             linkAt("scenes.json", dir.filePath(QStringLiteral("Tonewick/other.json")));
         },
         "Too many levels of symbolic links"},
        {"a folder that may not be entered",
         [&] {
             writeFile(movie);
             ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner));
         },
         "Permission denied"},
        {"no file", [] {}, ""},
        {"a link that leads nowhere", [&] { linkAt("../elsewhere/scenes.json", path()); }, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()));
        c.prepare();
        FileSceneStore store(path());
        const QString reason = QStringLiteral("The scene file could not be read: %1: %2.").arg(path(), QString::fromLatin1(c.reason));
        {
            const test::ScopedPermissionChecks checked;
            ASSERT_TRUE(checked.active());
            if (*c.reason == '\0') {
                EXPECT_TRUE(store.listNow().isEmpty());
                EXPECT_EQ(store.sceneNow(QStringLiteral("Movie")), std::nullopt);
                continue;
            }
            expectEveryOperationRefused(store, reason, QStringLiteral("Movie"), QStringLiteral("Game"));
        }
        // The folder opened again: the file is as it was and its scene is read.
        ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (QFileInfo(path()).isFile()) {
            EXPECT_EQ(readFile(), movie);
            EXPECT_EQ(names(store.listNow()), QStringList{QStringLiteral("Movie")});
        }
    }
}

TEST_F(FileSceneStoreTest, AnEditMadeByAnotherProgramIsReadBeforeTheNextChange)
{
    FileSceneStore store(path());
    store.saveNow(named(QStringLiteral("mine")));
    // Another program (or a second store on the same file) adds a scene, even within the
    // same second and with the same size.
    FileSceneStore other(path());
    other.saveNow(named(QStringLiteral("theirs")));
    EXPECT_TRUE(store.saveNow(named(QStringLiteral("third"))));
    EXPECT_EQ(namesInFile(), (QStringList{QStringLiteral("mine"), QStringLiteral("theirs"), QStringLiteral("third")}));

    // A hand edit in place.
    writeFile(R"([{"name":"edited"}])");
    EXPECT_EQ(names(store.listNow()), QStringList{QStringLiteral("edited")});
    // The file removed by hand: no scenes.
    QFile::remove(path());
    EXPECT_TRUE(store.listNow().isEmpty());
    EXPECT_FALSE(store.removeNow(QStringLiteral("edited")));
    EXPECT_FALSE(QFileInfo::exists(path()));
}

// The default location in a home with no data folder yet: the data folder (made when the store
// is set up) and the "Tonewick" folder (made by the first save) are the user's alone whatever
// the umask, as each folder between them; the home keeps its own mode.
TEST_F(FileSceneStoreTest, EachFolderMadeForTheSceneFileIsPrivateUnderAnyUmask)
{
    const test::ScopedUmask open(0);
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                      | QFile::ExeOther));
    const test::ScopedEnvironment home("HOME", QFile::encodeName(dir.path()));
    const test::ScopedEnvironment data("XDG_DATA_HOME", QByteArray());
    FileSceneStore store;
    EXPECT_EQ(store.filePath(), dir.filePath(QStringLiteral(".local/share/Tonewick/scenes.json")));
    EXPECT_EQ(test::folderMode(dir.filePath(QStringLiteral(".local/share"))), 0700);
    store.saveNow(named(QStringLiteral("Movie")));
    EXPECT_EQ(test::folderMode(dir.path()), 0755);
    for (const char *made : {".local", ".local/share", ".local/share/Tonewick"})
        EXPECT_EQ(test::folderMode(dir.filePath(QLatin1String(made))), 0700) << made;
}

TEST(ReceiverScene, JsonReplyHasOnlyThePresentKeysInOrder)
{
    ReceiverScene full{QStringLiteral("Movie \"Night\""), PowerState::on, Zone::zone2, QStringLiteral("HDMI 1"),
                       QStringLiteral("Straight"), -35.5, 2, -1.5, 0};
    EXPECT_EQ(apiJSONEncoder().encode(full.toJSONValue()),
              QByteArray(R"({"bass":2,"input":"HDMI 1","name":"Movie \"Night\"","power":"on","soundMode":"Straight",)"
                         R"("sub":0,"treble":-1.5,"volumeDb":-35.5,"zone":"zone2"})"));
    EXPECT_EQ(apiJSONEncoder().encode(SceneList{{named(QStringLiteral("a"))}}.toJSONValue()),
              QByteArray(R"({"scenes":[{"name":"a"}]})"));
    EXPECT_EQ(ReceiverScene::fromJson(full.toJson()), full);
}
