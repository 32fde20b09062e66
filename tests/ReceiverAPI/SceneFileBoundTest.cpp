// The scene file's one size bound, for reading and for writing alike, and the thread the
// store's tasks do their file work on.
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/SceneFileText.h"

#include "tests/support/Await.h"
#include "tests/support/CompactSceneFile.h"
#include "tests/support/FileBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <pthread.h>

using namespace tw;

namespace {

constexpr qint64 kLargest = FileSceneStore::kLargestFile;

ReceiverScene named(const QString &name)
{
    ReceiverScene scene;
    scene.name = name;
    return scene;
}

// A scene as people keep them: a name, power, an input, a sound mode and a volume.
ReceiverScene typical(int i)
{
    ReceiverScene scene = named(QStringLiteral("Scene %1").arg(i, 6, 10, QLatin1Char('0')));
    scene.power = ReceiverAPI::PowerState::on;
    scene.input = QStringLiteral("HDMI%1").arg(i % 4 + 1);
    scene.soundMode = QStringLiteral("Straight");
    scene.volumeDb = -40.5 + i % 30;
    return scene;
}

QString errorOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const SceneStoreError &e) {
        return e.description();
    }
    return QStringLiteral("<no error>");
}

class SceneFileBoundTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("scenes.json")); }
    QStringList filesInFolder() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QString tooLargeToWrite() const
    {
        return QStringLiteral("The scene file could not be written: %1 would be larger than %2 bytes, the most it "
                              "may hold.")
            .arg(path())
            .arg(kLargest);
    }

    QTemporaryDir dir;
};

} // namespace

// A file of exactly the bound is read whole; one byte more is refused with the reason, by every
// operation (a save must read the file first), and stays as it was.
TEST_F(SceneFileBoundTest, AFileOverTheBoundIsRefusedOnReadAndOneAtItIsRead)
{
    for (const qint64 size : {kLargest, kLargest + 1}) {
        SCOPED_TRACE(size);
        int count = 0;
        const QByteArray content = test::compactSceneFile(size, &count);
        ASSERT_EQ(content.size(), size);
        test::writeFileBytes(path(), content);
        FileSceneStore store(path());
        if (size <= kLargest) {
            EXPECT_EQ(store.listNow().size(), count);
            EXPECT_EQ(test::await(store.list()).size(), count);
            continue;
        }
        const QString refused =
            QStringLiteral("The scene file could not be read: %1 is larger than %2 bytes.").arg(path()).arg(kLargest);
        EXPECT_EQ(errorOf([&] { store.listNow(); }), refused);
        EXPECT_EQ(errorOf([&] { test::await(store.list()); }), refused);
        EXPECT_EQ(errorOf([&] { store.saveNow(named(QStringLiteral("New"))); }), refused);
        EXPECT_EQ(errorOf([&] { store.removeNow(QStringLiteral("Scene 000000")); }), refused);
        EXPECT_EQ(test::fileBytes(path()), content);
        EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("scenes.json")});
    }
}

// The store writes a file of exactly the bound and reads it again after a restart; a change
// that would write one byte more, or a compact file at the bound written out pretty-printed,
// is refused with the reason: nothing is written, the list and the file stay, no listener hears
// of it, and a restart finds every scene.
TEST_F(SceneFileBoundTest, AChangeThatWouldWritePastTheBoundIsRefusedAndWritesNothing)
{
    QList<ReceiverScene> scenes;
    for (int i = 0; i < 100; ++i)
        scenes.append(typical(i));
    SceneFileText text;
    const qint64 fitting = (kLargest - 8192) / (text.encode(scenes).size() / 100 + 1);
    while (scenes.size() < fitting)
        scenes.append(typical(int(scenes.size())));
    {
        FileSceneStore writer(path());
        writer.write(scenes);
        scenes = writer.listNow(); // in the file's order
    }
    // The name that makes the file exactly as large as it may be: one byte a letter.
    QList<ReceiverScene> withLast = scenes;
    withLast.append(named(QString()));
    const qint64 room = kLargest - text.encode(withLast).size();
    ASSERT_GT(room, 1);
    const ReceiverScene last = named(QString(room, u'z'));

    FileSceneStore store(path());
    int heard = 0;
    store.setChangeListener([&heard] { ++heard; });
    ASSERT_TRUE(store.saveNow(last));
    EXPECT_EQ(QFileInfo(path()).size(), kLargest);
    EXPECT_EQ(heard, 1);
    scenes.append(last);
    EXPECT_EQ(FileSceneStore(path()).listNow(), scenes);

    const QByteArray atTheBound = test::fileBytes(path());
    ReceiverScene longer = last;
    longer.volumeDb = -30; // the same scene, a line longer
    ReceiverScene renamed = last;
    renamed.name += u'z';
    for (const ReceiverScene &change : {named(QStringLiteral("A")), longer, renamed}) {
        SCOPED_TRACE(change.name.left(8).toStdString());
        EXPECT_EQ(errorOf([&] { store.saveNow(change); }), tooLargeToWrite());
        EXPECT_EQ(errorOf([&] { test::await(store.save(change)); }), tooLargeToWrite());
    }
    EXPECT_EQ(test::fileBytes(path()), atTheBound);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("scenes.json")});
    EXPECT_EQ(store.listNow(), scenes);
    EXPECT_EQ(heard, 1);
    // A change that keeps the size, or makes the file smaller, is written.
    ReceiverScene quieter = scenes.first();
    quieter.volumeDb = *quieter.volumeDb - 1; // -40.5 to -41.5
    EXPECT_FALSE(store.saveNow(quieter));
    EXPECT_EQ(QFileInfo(path()).size(), kLargest);
    EXPECT_TRUE(store.removeNow(last.name));
    EXPECT_LT(QFileInfo(path()).size(), kLargest);

    // A compact file at the bound is read, but grows past it when written out pretty-printed,
    // even with a scene fewer.
    int count = 0;
    const QByteArray compact = test::compactSceneFile(kLargest, &count);
    test::writeFileBytes(path(), compact);
    EXPECT_EQ(store.listNow().size(), count);
    EXPECT_EQ(errorOf([&] { store.saveNow(named(QStringLiteral("New"))); }), tooLargeToWrite());
    EXPECT_EQ(errorOf([&] { store.removeNow(QStringLiteral("Scene 000000")); }), tooLargeToWrite());
    EXPECT_EQ(test::fileBytes(path()), compact);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("scenes.json")});
    EXPECT_EQ(store.listNow().size(), count);
    EXPECT_EQ(FileSceneStore(path()).listNow().size(), count);
    EXPECT_EQ(heard, 3);
}

// The tasks read and write the file on the store's own thread, not on the caller's: a caller's
// thread goes on serving others meanwhile. A store that goes while its operations still wait
// there waits for them.
TEST_F(SceneFileBoundTest, TheTasksDoTheirFileWorkOnTheStoresOwnThread)
{
    auto store = std::make_unique<FileSceneStore>(path());
    QThread *writer = nullptr;
    char name[16] = {};
    store->setChangeListener([&] {
        writer = QThread::currentThread();
        pthread_getname_np(pthread_self(), name, sizeof name);
    });
    EXPECT_TRUE(test::await(store->save(named(QStringLiteral("Movie")))));
    EXPECT_NE(writer, nullptr);
    EXPECT_NE(writer, QThread::currentThread());
    EXPECT_STREQ(name, FileSceneStore::kThreadName);

    store->setChangeListener(nullptr);
    for (int i = 0; i < 20; ++i)
        (void)store->save(typical(i)); // not awaited
    store.reset();
    EXPECT_EQ(FileSceneStore(path()).listNow().size(), 21);
    QCoreApplication::processEvents(); // the tasks' ends reach no one
}
