/*
 * Carries scenes between the store and the receiver. Saving and running share one validation,
 * which turns a scene into the values the receiver will get; saving stores that result, while
 * running applies it as a fixed series of awaited steps. Store calls go through one wrapper that
 * gives their failures an API error form, and a step that fails ends the run with an error telling
 * how far it got.
 */
#include "ReceiverAPI/SceneService.h"

#include "platform/Outcome.h"
#include "platform/UserFacingError.h"
#include "ReceiverAPI/ReceiverControl.h"
#include "ReceiverAPI/SceneName.h"
#include "ReceiverAPI/SceneStore.h"

#include <functional>

namespace tw {
namespace {

APIError badRequest(const char *code, const QString &message)
{
    return {400, QString::fromLatin1(code), message};
}

// Rethrowing is the way to learn the type behind an exception_ptr. An APIError keeps its own
// status and code; anything else is wrapped as a 500.
APIError sceneStoreError(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &error) {
        return error;
    } catch (...) {
        return {500, QStringLiteral("scene_store_error"),
                QStringLiteral("Couldn't read or write scenes: ") + errorDescription(failure)};
    }
}

// One SceneStore operation, awaited; a failure that is not an APIError becomes
// "scene_store_error".
template <typename T, typename... Params, typename... Args>
QCoro::Task<T> storeCall(std::shared_ptr<SceneStore> store, QCoro::Task<T> (SceneStore::*operation)(Params...),
                         Args... args)
{
    // The failure arrives as a value here, so it can be translated before it is thrown on to the
    // caller.
    Outcome<T> outcome = co_await outcomeOf(((*store).*operation)(std::move(args)...));
    if (outcome.failure)
        throw sceneStoreError(outcome.failure);
    co_return std::move(*outcome.value);
}

// A scene's volume step: the volume that left is not part of a scene's result.
QCoro::Task<void> setVolumeStep(ReceiverControl &control, double db, ReceiverAPI::Zone zone)
{
    co_await control.setVolume(db, zone);
}

// Looks at neither power nor zone, so it is also true for a scene without any power value;
// setsNothing builds on that by testing power as well.
bool setsOnlyStandby(const ReceiverScene &scene)
{
    return !scene.input && !scene.soundMode && !scene.volumeDb && !scene.bass && !scene.treble && !scene.sub;
}

bool setsNothing(const ReceiverScene &scene)
{
    return !scene.power && setsOnlyStandby(scene);
}

} // namespace

SceneService::SceneService(std::shared_ptr<SceneStore> store, APIChecks checks)
    : store_(std::move(store)), checks_(std::move(checks))
{
}

APIError SceneService::sceneNotFound(const QString &name)
{
    return {404, QStringLiteral("scene_not_found"), QStringLiteral("No scene called \"") + name + QStringLiteral("\".")};
}

QCoro::Task<QList<ReceiverScene>> SceneService::list() const
{
    co_return co_await storeCall(store_, &SceneStore::list);
}

QCoro::Task<std::optional<ReceiverScene>> SceneService::scene(QString name) const
{
    co_return co_await storeCall(store_, &SceneStore::scene, std::move(name));
}

QCoro::Task<bool> SceneService::remove(QString name) const
{
    co_return co_await storeCall(store_, &SceneStore::remove, std::move(name));
}

QCoro::Task<SavedScene> SceneService::save(ReceiverScene scene) const
{
    // Every caller's new scene, the application's own included; stored scenes are not checked
    // again, so an older name still lists, runs and deletes.
    requireShowableSceneName(scene.name);
    // Read before the next line moves the scene away.
    const auto zone = scene.zone.value_or(ReceiverAPI::Zone::main);
    ReceiverScene validated = co_await validate(std::move(scene), zone);
    // The store gets a copy, because the validated scene is also part of the result.
    const bool created = co_await storeCall(store_, &SceneStore::save, validated);
    co_return SavedScene{std::move(validated), created};
}

// Works on its own copy and returns it with names and levels resolved, so callers must go on with
// the result rather than with what they passed in. The zone argument decides the checks; the
// scene's own zone field is not consulted.
QCoro::Task<ReceiverScene> SceneService::validate(ReceiverScene scene, ReceiverAPI::Zone zone) const
{
    // Standby is settled first and returns without asking the receiver for anything.
    if (scene.power == ReceiverAPI::PowerState::standby) {
        if (!setsOnlyStandby(scene)) {
            throw badRequest("invalid_scene",
                             QStringLiteral("A scene that puts the receiver in standby can't change other settings."));
        }
        co_return scene;
    }
    if (setsNothing(scene))
        throw badRequest("empty_scene", QStringLiteral("A scene needs at least one setting."));

    const ReceiverAPIConfiguration &configuration = checks_.configuration();
    if (scene.input) {
        const QStringList inputs = co_await checks_.control()->inputs(zone);
        scene.input = APIChecks::resolveName(*scene.input, inputs, QStringLiteral("input"), zone);
    }
    if (scene.soundMode)
        scene.soundMode = co_await checks_.resolveSoundMode(*scene.soundMode, zone);
    // Each level as the receiver will get it, so that a saved scene shows what it sets.
    if (scene.volumeDb)
        scene.volumeDb = co_await checks_.checkVolume(zone, *scene.volumeDb);
    if (scene.bass)
        scene.bass = checks_.checkRange(QStringLiteral("bass"), *scene.bass, configuration.toneRangeDb);
    if (scene.treble)
        scene.treble = checks_.checkRange(QStringLiteral("treble"), *scene.treble, configuration.toneRangeDb);
    // Unlike the tone levels, a subwoofer level is tied to the main zone, which is checked before
    // the range.
    if (scene.sub) {
        APIChecks::requireMainZone(zone);
        scene.sub = checks_.checkRange(QStringLiteral("sub"), *scene.sub, configuration.subwooferRangeDb);
    }
    co_return scene;
}

QCoro::Task<SceneRunResult> SceneService::run(QString name, ReceiverAPI::Zone zone) const
{
    // The name is copied into the call, as the not-found error below still needs it.
    const auto stored = co_await storeCall(store_, &SceneStore::scene, name);
    if (!stored)
        throw sceneNotFound(name);
    // The scene's own zone wins; the caller's is used only when the scene has none.
    const auto runZone = stored->zone.value_or(zone);
    // What the receiver offers may differ from when the scene was saved, so the stored values are
    // resolved afresh.
    const ReceiverScene scene = co_await validate(*stored, runZone);
    // Placed after validation, so a scene that fails it never reaches the limiter, and before the
    // first step, so a refusal here leaves the receiver unchanged.
    if (scene.volumeDb)
        checks_.checkRateLimit(runZone);

    // The steps in their fixed order; a step is there when the scene sets its value.
    ReceiverControl &control = *checks_.control();
    struct Step {
        const char *name;
        bool wanted;
        std::function<QCoro::Task<void>()> apply;
    };
    // The lambdas hold references to this coroutine's locals, which outlive them because each step
    // is awaited here. They dereference optionals unchecked, so apply may run only where wanted is
    // true. Bass and treble share one step: either is enough to want it, and both optionals are
    // passed on.
    const Step steps[] = {
        {"power", scene.power.has_value(), [&] { return control.setPower(*scene.power, runZone); }},
        {"input", scene.input.has_value(), [&] { return control.setInput(*scene.input, runZone); }},
        {"soundMode", scene.soundMode.has_value(), [&] { return control.setSoundMode(*scene.soundMode, runZone); }},
        {"volumeDb", scene.volumeDb.has_value(), [&] { return setVolumeStep(control, *scene.volumeDb, runZone); }},
        {"tone", scene.bass || scene.treble, [&] { return control.setTone(scene.bass, scene.treble, runZone); }},
        {"sub", scene.sub.has_value(), [&] { return control.setSubwoofer(*scene.sub, runZone); }},
    };

    SceneRunResult result{scene.name, runZone, {}};
    QString step;
    std::exception_ptr failure;
    try {
        for (const Step &each : steps) {
            if (!each.wanted)
                continue;
            // Noted before the await so that a failure can name this step; the step joins the
            // applied list only once it has finished.
            step = QString::fromLatin1(each.name);
            co_await each.apply();
            result.applied.append(step);
        }
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    // Steps already applied stay applied. If power succeeds and input fails, the message reads:
    // stopped at input (already applied: power), followed by the failure's description.
    const QString applied =
        result.applied.isEmpty() ? QStringLiteral("nothing") : result.applied.join(QStringLiteral(", "));
    throw APIError(502, QStringLiteral("receiver_error"),
                   QStringLiteral("Scene \"") + scene.name + QStringLiteral("\" stopped at ") + step
                       + QStringLiteral(" (already applied: ") + applied + QStringLiteral("): ")
                       + errorDescription(failure));
}

} // namespace tw
