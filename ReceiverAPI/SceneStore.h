#pragma once
// SceneStore: where the API keeps its scenes. Names match after trimming spaces and tabs,
// ignoring letter case without locale.

#include "platform/UserFacingError.h"
#include "ReceiverAPI/ReceiverScene.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace tw {

// A failure of the scene store (file not readable or writable, content not valid); the
// router answers it with 500 "scene_store_error" and description() as the message.
class SceneStoreError : public UserFacingError {
public:
    explicit SceneStoreError(const QString &description) : UserFacingError(description) {}
    QString description() const { return errorDescription(); }
};

class SceneStore {
public:
    virtual ~SceneStore() = default;

    // Every scene, in stored order. All four throw SceneStoreError on failure.
    virtual QCoro::Task<QList<ReceiverScene>> list() = 0;
    // The first scene whose name matches, or absent.
    virtual QCoro::Task<std::optional<ReceiverScene>> scene(QString name) = 0;
    // Replaces the first scene with a matching name (false) or appends the scene (true).
    virtual QCoro::Task<bool> save(ReceiverScene scene) = 0;
    // Removes every scene with a matching name; true when at least one was removed.
    virtual QCoro::Task<bool> remove(QString name) = 0;

    // The name rule of all stores: equal after trimming spaces and tabs (not line ends),
    // ignoring case without locale; canonically equivalent names are equal.
    static bool namesMatch(const QString &a, const QString &b);

    // Told after every change the store has written (a save, a removal that removed
    // something), on the thread that made it; a failed change tells nothing. It must not
    // call back into the store: it should only note the change or post work elsewhere.
    using ChangeListener = std::function<void()>;
    // Replaces the listener (nullptr: none). Once it returns, the old one is not running.
    void setChangeListener(ChangeListener listener);

protected:
    // Each store calls this once its change is written.
    void notifyChanged();

private:
    std::mutex listenerMutex_;
    ChangeListener listener_;
};

} // namespace tw
