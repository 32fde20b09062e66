#pragma once
// FileSceneStore: keeps every scene in one JSON file (an array of scene objects, written
// pretty-printed with sorted keys, sorted by name, atomically and readable by the owner only).
// Only a regular file (or a link to one) counts as the scene file: anything else there is
// refused at once with an error. Operations are serialised; a file changed on disk by someone else is read again before
// the next operation, so an edit never overwrites it unseen. Every successful write tells the
// change listener.

#include "ReceiverAPI/SceneFileText.h"
#include "ReceiverAPI/SceneStore.h"
#include "platform/FileStamp.h"

#include <mutex>

namespace tw {

class FileSceneStore : public SceneStore {
public:
    static inline const QString kDefaultFileName = QStringLiteral("scenes.json");
    static inline const QString kFolderName = QStringLiteral("Tonewick");
    // The largest scene file read: far above any real one (250,000 scenes take about 17 MB).
    static constexpr qint64 kLargestFile = qint64(256) << 20;

    explicit FileSceneStore(QString filePath);
    // On defaultFilePath(); throws SceneStoreError when it cannot be found.
    FileSceneStore();

    // <user data folder>/Tonewick/<fileName>; creates the user data folder when missing
    // (not the "Tonewick" folder), as every folder of ours, private to the user. Throws
    // SceneStoreError when it cannot be made.
    static QString defaultFilePath(const QString &fileName = kDefaultFileName);

    const QString &filePath() const { return filePath_; }

    // The scenes as stored (read again only when the file changed). Throws SceneStoreError.
    QList<ReceiverScene> load();
    // Replaces the file's content with the scenes sorted by name. Throws SceneStoreError;
    // on failure the old file and the cached list stay.
    void write(QList<ReceiverScene> scenes);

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
};

} // namespace tw
