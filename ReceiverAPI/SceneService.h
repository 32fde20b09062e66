#pragma once
// SceneService: the one place where scenes are listed, validated, saved, deleted and run. The
// router's scene endpoints use one that shares the callers' volume rate limit; the host
// application's scene commands (windows, tray, intents) get one with an empty limiter per call.

#include "ReceiverAPI/APIChecks.h"
#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/APIValues.h"
#include "ReceiverAPI/ReceiverScene.h"
#include "ReceiverAPI/SceneRunResult.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tw {

class SceneStore;

// What saving a scene gave: the stored scene and whether its name was new.
struct SavedScene {
    ReceiverScene scene;
    bool created = false;
};

class SceneService {
public:
    SceneService(std::shared_ptr<SceneStore> store, APIChecks checks);

    // The store's operations; a store failure that is not an APIError becomes 500
    // "scene_store_error".
    QCoro::Task<QList<ReceiverScene>> list() const;
    QCoro::Task<std::optional<ReceiverScene>> scene(QString name) const;
    QCoro::Task<bool> remove(QString name) const;

    // Validates a scene against the receiver (in its own zone, main without one) and stores it.
    QCoro::Task<SavedScene> save(ReceiverScene scene) const;
    // Validates the stored scene again and applies it step by step, in its own zone or `zone`.
    QCoro::Task<SceneRunResult> run(QString name, ReceiverAPI::Zone zone) const;
    // The scene with its input and sound-mode names replaced by the receiver's spelling.
    QCoro::Task<ReceiverScene> validate(ReceiverScene scene, ReceiverAPI::Zone zone) const;

    // 404 "scene_not_found" for a name as asked.
    static APIError sceneNotFound(const QString &name);

    const std::shared_ptr<SceneStore> &store() const { return store_; }

private:
    std::shared_ptr<SceneStore> store_;
    APIChecks checks_;
};

} // namespace tw
