#pragma once
// FileSceneStore: keeps every scene in one JSON file (an array of scene objects, written
// pretty-printed with sorted keys, sorted by name, atomically and readable by the owner only).
// Only a regular file (or a link to one) counts as the scene file: anything else there is
// refused at once with an error. Operations are serialised; a file changed on disk by someone else is read again before
// the next operation, so an edit never overwrites it unseen. Every successful write tells the
// change listener. The file never grows past kLargestFile: a larger one is not read, and a
// change that would make it larger is refused.

#include "ReceiverAPI/SceneFileText.h"
#include "ReceiverAPI/SceneStore.h"
#include "platform/FileStamp.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace tw {

class FileSceneStore : public SceneStore {
public:
    static inline const QString kDefaultFileName = QStringLiteral("scenes.json");
    static inline const QString kFolderName = QStringLiteral("Tonewick");
    // The largest scene file read or written (about 1,500 scenes as this store writes them). A
    // request on a file this size takes a few tens of milliseconds and megabytes, the list's
    // reply included, so that it holds no other caller up (bench/big-scenes.sh).
    static constexpr qint64 kLargestFile = qint64(256) << 10;
    // The thread that the tasks below read and write the file on, one operation after another.
    static constexpr char kThreadName[] = "tw.scenes";

    explicit FileSceneStore(QString filePath);
    // On defaultFilePath(); throws SceneStoreError when it cannot be found.
    FileSceneStore();
    // Waits for this store's operations still under way on the file's thread.
    ~FileSceneStore() override;

    // <user data folder>/Tonewick/<fileName>; creates the user data folder when missing
    // (not the "Tonewick" folder), as every folder of ours, private to the user. Throws
    // SceneStoreError when it cannot be made.
    static QString defaultFilePath(const QString &fileName = kDefaultFileName);

    const QString &filePath() const { return filePath_; }

    // The scenes as stored (read again only when the file changed). Throws SceneStoreError.
    QList<ReceiverScene> load();
    // Replaces the file's content with the scenes sorted by name. Throws SceneStoreError;
    // on failure (a file that would be larger than kLargestFile among them) the old file and
    // the cached list stay.
    void write(QList<ReceiverScene> scenes);

    // Each runs on the file's thread ("tw.scenes"): the caller's thread (which needs an event
    // loop) goes on meanwhile.
    QCoro::Task<QList<ReceiverScene>> list() override;
    QCoro::Task<std::optional<ReceiverScene>> scene(QString name) override;
    QCoro::Task<bool> save(ReceiverScene scene) override;
    QCoro::Task<bool> remove(QString name) override;

    // The same operations without a task, for callers outside a coroutine.
    QList<ReceiverScene> listNow();
    std::optional<ReceiverScene> sceneNow(const QString &name);
    bool saveNow(const ReceiverScene &scene);
    bool removeNow(const QString &name);

private:
    template <typename T>
    QCoro::Task<T> onFileThread(std::function<T()> operation);

    QList<ReceiverScene> loadLocked();
    // sorted: the list is in the file's order already (as this store wrote it, then changed
    // in place); otherwise it is sorted first.
    void writeLocked(QList<ReceiverScene> scenes, bool sorted);

    const QString filePath_;
    std::mutex mutex_;
    std::optional<QList<ReceiverScene>> cache_;
    FileStamp cacheStamp_; // the file as it was when cache_ was read or written
    bool cacheSorted_ = false; // cache_ is sorted by name (this store wrote it, or it is empty)
    SceneFileText text_;       // each scene's piece of the file, kept for the next write

    std::mutex pendingMutex_;
    std::condition_variable pendingDone_;
    int pending_ = 0; // operations handed to the file's thread and not yet ended
};

} // namespace tw
