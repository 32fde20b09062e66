#include "ReceiverAPI/FileSceneStore.h"

#include "platform/NoFollowWrite.h"
#include "platform/Outcome.h"
#include "platform/PathErrorText.h"
#include "platform/RegularFile.h"
#include "platform/StandardPaths.h"
#include "platform/ThreadName.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>

namespace tw {

namespace {

// One thread for every scene file, so that operations keep the order they were asked in.
QThreadPool &sceneFilePool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

QList<ReceiverScene> decodeSceneFile(const QByteArray &bytes)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw SceneStoreError(QStringLiteral("The scene file is not valid JSON: %1 at offset %2.")
                                  .arg(parseError.errorString())
                                  .arg(parseError.offset));
    if (!document.isArray())
        throw SceneStoreError(QStringLiteral("The scene file does not hold a JSON array of scenes."));
    QList<ReceiverScene> scenes;
    const QJsonArray array = document.array();
    scenes.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString problem;
        auto scene = ReceiverScene::fromJson(array.at(i), &problem);
        if (!scene)
            throw SceneStoreError(
                QStringLiteral("The scene file holds an invalid scene at position %1: %2").arg(i + 1).arg(problem));
        scenes.append(std::move(*scene));
    }
    return scenes;
}

// The order of the file: names in the user's current locale, ignoring case.
class NameOrder {
public:
    NameOrder() { collator_.setCaseSensitivity(Qt::CaseInsensitive); }
    bool operator()(const ReceiverScene &a, const ReceiverScene &b) const
    {
        return collator_.compare(a.name, b.name) < 0;
    }

private:
    QCollator collator_; // the user's current locale
};

void sortByName(QList<ReceiverScene> &scenes)
{
    std::stable_sort(scenes.begin(), scenes.end(), NameOrder());
}

// Adds a scene to a list sorted by name where sorting the list with the scene appended would
// put it (after the scenes whose names sort the same), without sorting the whole list again.
void insertByName(QList<ReceiverScene> &sorted, const ReceiverScene &scene)
{
    sorted.insert(std::upper_bound(sorted.cbegin(), sorted.cend(), scene, NameOrder()) - sorted.cbegin(), scene);
}

// Whether the scene at `at` of a list otherwise sorted by name still sorts between its
// neighbours, so that sorting the list again would leave it as it is.
bool staysInPlace(const QList<ReceiverScene> &scenes, qsizetype at)
{
    const NameOrder before;
    return (at == 0 || !before(scenes.at(at), scenes.at(at - 1)))
        && (at + 1 == scenes.size() || !before(scenes.at(at + 1), scenes.at(at)));
}

} // namespace

FileSceneStore::FileSceneStore(QString filePath) : filePath_(std::move(filePath)) {}

FileSceneStore::FileSceneStore() : FileSceneStore(defaultFilePath()) {}

FileSceneStore::~FileSceneStore()
{
    std::unique_lock lock(pendingMutex_);
    pendingDone_.wait(lock, [this] { return pending_ == 0; });
}

template <typename T>
QCoro::Task<T> FileSceneStore::onFileThread(std::function<T()> operation)
{
    auto outcome = std::make_shared<Outcome<T>>();
    {
        std::lock_guard lock(pendingMutex_);
        ++pending_;
    }
    QFuture<void> done = QtConcurrent::run(&sceneFilePool(), [this, outcome, operation = std::move(operation)] {
        setCurrentThreadName(kThreadName);
        try {
            outcome->value.emplace(operation());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        std::lock_guard lock(pendingMutex_);
        if (--pending_ == 0)
            pendingDone_.notify_all();
    });
    co_await done;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    co_return std::move(*outcome->value);
}

QString FileSceneStore::defaultFilePath(const QString &fileName)
{
    const QString dataFolder = xdgDataHome();
    if (const std::optional<QString> failure = makeUserFolders(dataFolder))
        throw SceneStoreError(QStringLiteral("The user data folder could not be created: %1").arg(*failure));
    return QDir(dataFolder).filePath(kFolderName + QLatin1Char('/') + fileName);
}

QList<ReceiverScene> FileSceneStore::load()
{
    std::lock_guard lock(mutex_);
    return loadLocked();
}

void FileSceneStore::write(QList<ReceiverScene> scenes)
{
    std::lock_guard lock(mutex_);
    writeLocked(std::move(scenes), false);
}

QList<ReceiverScene> FileSceneStore::loadLocked()
{
    const FileStamp stamp = fileStamp(filePath_);
    if (cache_ && stamp == cacheStamp_)
        return *cache_;
    if (stamp.error != 0) {
        // Something may be there that cannot be reached (a link loop, a folder that may not be
        // entered): only a missing file means no scenes.
        cache_.reset();
        throw SceneStoreError(
            QStringLiteral("The scene file could not be read: %1.").arg(pathErrorText(filePath_, stamp.error)));
    }
    if (!stamp.exists) {
        cache_ = QList<ReceiverScene>{};
        cacheStamp_ = stamp;
        cacheSorted_ = true;
        return *cache_;
    }
    // Only a regular file is read (a FIFO or a device there is refused without waiting), and
    // only up to a size no scene file of people reaches.
    const RegularFileRead read = readRegularFile(filePath_, kLargestFile);
    if (read.result == RegularFileRead::Result::failed) {
        cache_.reset();
        throw SceneStoreError(QStringLiteral("The scene file could not be read: %1.").arg(read.error));
    }
    try {
        cache_ = decodeSceneFile(read.bytes);
    } catch (const SceneStoreError &) {
        cache_.reset();
        throw;
    }
    cacheStamp_ = stamp;
    cacheSorted_ = false; // a file written by hand keeps its own order until the next change
    return *cache_;
}

void FileSceneStore::writeLocked(QList<ReceiverScene> scenes, bool sorted)
{
    if (!sorted)
        sortByName(scenes);
    // A file this store could not read again is never written.
    const QByteArray text = text_.encode(scenes);
    if (text.size() > kLargestFile)
        throw SceneStoreError(QStringLiteral("The scene file could not be written: %1 would be larger than %2 bytes, "
                                             "the most it may hold.")
                                  .arg(filePath_)
                                  .arg(kLargestFile));
    if (const std::optional<QString> failure = makeUserFolders(QFileInfo(filePath_).absolutePath()))
        throw SceneStoreError(QStringLiteral("The scene folder could not be created: %1").arg(*failure));
    // Every write, the sync, the close and the rename are checked: a file system that is full
    // leaves the old file in place and this change unmade.
    if (const std::optional<QString> failure = replaceRegularFile(filePath_, text, kPrivateFileMode))
        throw SceneStoreError(QStringLiteral("The scene file could not be written: %1.").arg(*failure));
    cache_ = std::move(scenes);
    cacheStamp_ = fileStamp(filePath_);
    cacheSorted_ = true;
    notifyChanged();
}

QList<ReceiverScene> FileSceneStore::listNow()
{
    std::lock_guard lock(mutex_);
    return loadLocked();
}

std::optional<ReceiverScene> FileSceneStore::sceneNow(const QString &name)
{
    std::lock_guard lock(mutex_);
    for (const ReceiverScene &scene : loadLocked())
        if (namesMatch(scene.name, name))
            return scene;
    return std::nullopt;
}

bool FileSceneStore::saveNow(const ReceiverScene &scene)
{
    std::lock_guard lock(mutex_);
    QList<ReceiverScene> scenes = loadLocked();
    // A list this store wrote is sorted already: the new scene goes into its place (the same
    // place a sort would give it), and a replaced one stays where it is unless its new name
    // sorts elsewhere.
    bool sorted = cacheSorted_;
    const qsizetype existing = std::find_if(scenes.cbegin(), scenes.cend(),
                                            [&scene](const ReceiverScene &s) { return namesMatch(s.name, scene.name); })
                               - scenes.cbegin();
    const bool added = existing == scenes.size();
    if (added && sorted) {
        insertByName(scenes, scene);
    } else if (added) {
        scenes.append(scene);
    } else {
        scenes[existing] = scene;
        sorted = sorted && staysInPlace(scenes, existing);
    }
    writeLocked(std::move(scenes), sorted);
    return added;
}

bool FileSceneStore::removeNow(const QString &name)
{
    std::lock_guard lock(mutex_);
    QList<ReceiverScene> scenes = loadLocked();
    const qsizetype removed = scenes.removeIf([&name](const ReceiverScene &s) { return namesMatch(s.name, name); });
    if (removed == 0)
        return false;
    writeLocked(std::move(scenes), cacheSorted_);
    return true;
}

QCoro::Task<QList<ReceiverScene>> FileSceneStore::list()
{
    return onFileThread<QList<ReceiverScene>>([this] { return listNow(); });
}

QCoro::Task<std::optional<ReceiverScene>> FileSceneStore::scene(QString name)
{
    return onFileThread<std::optional<ReceiverScene>>([this, name = std::move(name)] { return sceneNow(name); });
}

QCoro::Task<bool> FileSceneStore::save(ReceiverScene scene)
{
    return onFileThread<bool>([this, scene = std::move(scene)] { return saveNow(scene); });
}

QCoro::Task<bool> FileSceneStore::remove(QString name)
{
    return onFileThread<bool>([this, name = std::move(name)] { return removeNow(name); });
}

} // namespace tw
