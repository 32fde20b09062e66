/*
 * Reads the selected zone's status, keeps the user's name and ticked keys, and saves them together
 * as a scene. loadCurrent() and save() return at once; their coroutines report later through
 * changed() or saved(). Each coroutine holds the model by QPointer, because the sheet that owns it
 * may be gone before the answer arrives.
 */
#include "ui/Settings/SaveSceneModel.h"

#include "automation/APIController.h"
#include "automation/ReceiverControlAdapter.h"
#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "platform/UnicodeText.h"
#include "store/ReceiverStore.h"

#include <QPointer>

namespace tw {

QCoro::Task<void> readStatus(QPointer<SaveSceneModel> model)
{
    ReceiverControlAdapter &adapter = model->api_.adapter();
    const auto zone = adapter.store().selectedZone() == Zone::zone2 ? ReceiverAPI::Zone::zone2
                                                                     : ReceiverAPI::Zone::main;
    Outcome<ReceiverStatus> read = co_await outcomeOf(adapter.status(zone));
    if (!model)
        co_return;
    // A failed read leaves current_ empty, so canSave() stays false and the error text is all that
    // changes.
    if (read.value)
        model->current_ = std::move(read.value);
    else
        model->error_ = APIController::message(read.failure);
    Q_EMIT model->changed();
}

QCoro::Task<void> storeScene(QPointer<SaveSceneModel> model)
{
    if (!model->current_)
        co_return;
    // The scene is built before the suspension, so edits to the name or the ticks during the save
    // do not alter what is sent.
    const ReceiverScene scene = sceneFromStatus(unicode::trimmedWhiteSpace(model->name_), *model->current_,
                                                model->include_);
    const std::optional<QString> failure = co_await model->api_.saveScene(scene);
    if (!model)
        co_return;
    // saveScene() returns a failure text, so an empty result is success and brings saved() without
    // changed().
    if (!failure) {
        Q_EMIT model->saved();
        co_return;
    }
    model->error_ = failure;
    Q_EMIT model->changed();
}

SaveSceneModel::SaveSceneModel(APIController &api, QObject *parent) : QObject(parent), api_(api) {}

void SaveSceneModel::setName(const QString &name)
{
    name_ = name;
    Q_EMIT changed();
}

QList<SceneField> SaveSceneModel::fields() const
{
    return current_ ? sceneFields(*current_) : QList<SceneField>();
}

void SaveSceneModel::setIncluded(const QString &key, bool on)
{
    if (on)
        include_.insert(key);
    else
        include_.remove(key);
    Q_EMIT changed();
}

QString SaveSceneModel::currentHeading() const
{
    const ReceiverStore &store = api_.adapter().store();
    const Zone zone = store.selectedZone();
    // The zone's own name wins; without one the heading reads, for example, "Current settings in
    // Zone 2:".
    std::optional<QString> name = store.names() ? store.names()->zoneName(zone) : std::nullopt;
    if (!name)
        name = zone == Zone::zone2 ? QStringLiteral("Zone 2") : QStringLiteral("Main");
    return QStringLiteral("Current settings in ") + *name + QLatin1Char(':');
}

bool SaveSceneModel::canSave() const
{
    // A name of white space alone counts as empty. Callers ask this before save(), since
    // storeScene() itself checks just for the status.
    return !unicode::trimmedWhiteSpace(name_).isEmpty() && current_ && !include_.isEmpty();
}

void SaveSceneModel::loadCurrent()
{
    spawnDetached(readStatus(QPointer<SaveSceneModel>(this)), QStringLiteral("scene status"));
}

void SaveSceneModel::save()
{
    spawnDetached(storeScene(QPointer<SaveSceneModel>(this)), QStringLiteral("scene save"));
}

} // namespace tw
