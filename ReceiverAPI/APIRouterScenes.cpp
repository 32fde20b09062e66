// The router's scene endpoints, and the scene save and run that the server also offers the
// application: every scene is checked against the receiver as the receiver endpoints would.

#include "ReceiverAPI/APIRouter.h"

#include "platform/Outcome.h"
#include "ReceiverAPI/FailureDescription.h"
#include "ReceiverAPI/ReceiverControl.h"
#include "ReceiverAPI/SceneList.h"
#include "ReceiverAPI/SceneStore.h"

#include <QTextBoundaryFinder>

namespace tw {
namespace {

constexpr qsizetype kMaxSceneNameCharacters = 64;

const QStringList kZoneNames{QStringLiteral("main"), QStringLiteral("zone2")};

APIError badRequest(const char *code, const QString &message)
{
    return {400, QString::fromLatin1(code), message};
}

APIError sceneStoreError(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &error) {
        return error;
    } catch (...) {
        return {500, QStringLiteral("scene_store_error"),
                QStringLiteral("Couldn't read or write scenes: ") + describeFailure(failure)};
    }
}

// One SceneStore operation, awaited; a failure that is not an APIError becomes
// "scene_store_error".
template <typename T, typename... Params, typename... Args>
QCoro::Task<T> storeCall(std::shared_ptr<SceneStore> store, QCoro::Task<T> (SceneStore::*operation)(Params...),
                         Args... args)
{
    Outcome<T> outcome = co_await outcomeOf(((*store).*operation)(std::move(args)...));
    if (outcome.failure)
        throw sceneStoreError(outcome.failure);
    co_return std::move(*outcome.value);
}

// User-perceived characters (grapheme clusters).
qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool setsOnlyStandby(const ReceiverScene &scene)
{
    return !scene.input && !scene.soundMode && !scene.volumeDb && !scene.bass && !scene.treble && !scene.sub;
}

bool setsNothing(const ReceiverScene &scene)
{
    return !scene.power && setsOnlyStandby(scene);
}

} // namespace

APIError APIRouter::sceneNotFound(const QString &name)
{
    return {404, QStringLiteral("scene_not_found"), QStringLiteral("No scene called \"") + name + QStringLiteral("\".")};
}

QCoro::Task<HTTPResponse> APIRouter::getScenes(HTTPRequest, QString)
{
    const QList<ReceiverScene> scenes = co_await storeCall(scenes_, &SceneStore::list);
    co_return jsonResponse(SceneList{scenes}.toJSONValue(), 200);
}

QCoro::Task<HTTPResponse> APIRouter::getScene(HTTPRequest, QString name)
{
    const auto scene = co_await storeCall(scenes_, &SceneStore::scene, name);
    if (!scene)
        throw sceneNotFound(name);
    co_return jsonResponse(scene->toJSONValue(), 200);
}

QCoro::Task<HTTPResponse> APIRouter::deleteScene(HTTPRequest, QString name)
{
    const bool removed = co_await storeCall(scenes_, &SceneStore::remove, name);
    if (!removed)
        throw sceneNotFound(name);
    HTTPResponse response;
    response.status = 204;
    co_return response;
}

QCoro::Task<HTTPResponse> APIRouter::postScene(HTTPRequest request, QString)
{
    const auto body = jsonObjectBody(
        request.body, {QStringLiteral("name"), QStringLiteral("power"), QStringLiteral("zone"), QStringLiteral("input"),
                       QStringLiteral("soundMode"), QStringLiteral("volumeDb"), QStringLiteral("bass"),
                       QStringLiteral("treble"), QStringLiteral("sub")});
    const auto name = stringField(QStringLiteral("name"), body);
    if (!name)
        throw APIError(400, QStringLiteral("missing_field"), QStringLiteral("\"name\" is required."));
    if (characterCount(*name) > kMaxSceneNameCharacters)
        throw badRequest("invalid_value", QStringLiteral("\"name\" must be 64 characters or fewer."));
    if (name->contains(u'/'))
        throw badRequest("invalid_value", QStringLiteral("\"name\" must not contain \"/\"."));

    ReceiverScene scene;
    scene.name = *name;
    if (const auto power = stringField(QStringLiteral("power"), body))
        scene.power = parsePower(*power);
    if (const auto zone = readChoice(body, QStringLiteral("zone"), kZoneNames))
        scene.zone = ReceiverAPI::zoneFromRaw(*zone);
    scene.input = stringField(QStringLiteral("input"), body);
    scene.soundMode = stringField(QStringLiteral("soundMode"), body);
    scene.volumeDb = numberField(QStringLiteral("volumeDb"), body);
    scene.bass = numberField(QStringLiteral("bass"), body);
    scene.treble = numberField(QStringLiteral("treble"), body);
    scene.sub = numberField(QStringLiteral("sub"), body);

    const SavedScene saved = co_await saveScene(std::move(scene));
    co_return jsonResponse(saved.scene.toJSONValue(), saved.created ? 201 : 200);
}

QCoro::Task<HTTPResponse> APIRouter::postSceneRun(HTTPRequest request, QString name)
{
    const auto zone = zoneFromQuery(request);
    const SceneRunResult result = co_await runScene(name, zone);
    co_return jsonResponse(JSONValue::object({
                               {QStringLiteral("applied"), JSONValue::strings(result.applied)},
                               {QStringLiteral("scene"), JSONValue::string(result.scene)},
                               {QStringLiteral("zone"), JSONValue::string(ReceiverAPI::rawValue(result.zone))},
                           }),
                           200);
}

QCoro::Task<SavedScene> APIRouter::saveScene(ReceiverScene scene)
{
    const auto zone = scene.zone.value_or(ReceiverAPI::Zone::main);
    ReceiverScene validated = co_await validateScene(std::move(scene), zone);
    const bool created = co_await storeCall(scenes_, &SceneStore::save, validated);
    co_return SavedScene{std::move(validated), created};
}

QCoro::Task<ReceiverScene> APIRouter::validateScene(ReceiverScene scene, ReceiverAPI::Zone zone)
{
    if (scene.power == ReceiverAPI::PowerState::standby) {
        if (!setsOnlyStandby(scene)) {
            throw badRequest("invalid_scene",
                             QStringLiteral("A scene that puts the receiver in standby can't change other settings."));
        }
        co_return scene;
    }
    if (setsNothing(scene))
        throw badRequest("empty_scene", QStringLiteral("A scene needs at least one setting."));

    if (scene.input) {
        const QStringList inputs = co_await control_->inputs(zone);
        scene.input = resolveName(*scene.input, inputs, QStringLiteral("input"), zone);
    }
    if (scene.soundMode)
        scene.soundMode = co_await resolveSoundMode(*scene.soundMode, zone);
    if (scene.volumeDb)
        co_await checkVolume(zone, *scene.volumeDb);
    if (scene.bass)
        checkRange(QStringLiteral("bass"), *scene.bass, configuration_.toneRangeDb);
    if (scene.treble)
        checkRange(QStringLiteral("treble"), *scene.treble, configuration_.toneRangeDb);
    if (scene.sub) {
        requireMainZone(zone);
        checkRange(QStringLiteral("sub"), *scene.sub, configuration_.subwooferRangeDb);
    }
    co_return scene;
}

QCoro::Task<SceneRunResult> APIRouter::runScene(QString name, ReceiverAPI::Zone zone)
{
    const auto stored = co_await storeCall(scenes_, &SceneStore::scene, name);
    if (!stored)
        throw sceneNotFound(name);
    const auto runZone = stored->zone.value_or(zone);
    const ReceiverScene scene = co_await validateScene(*stored, runZone);
    if (scene.volumeDb)
        checkRateLimit(runZone);

    SceneRunResult result{scene.name, runZone, {}};
    QString step;
    std::exception_ptr failure;
    try {
        if (scene.power) {
            step = QStringLiteral("power");
            co_await control_->setPower(*scene.power, runZone);
            result.applied.append(step);
        }
        if (scene.input) {
            step = QStringLiteral("input");
            co_await control_->setInput(*scene.input, runZone);
            result.applied.append(step);
        }
        if (scene.soundMode) {
            step = QStringLiteral("soundMode");
            co_await control_->setSoundMode(*scene.soundMode, runZone);
            result.applied.append(step);
        }
        if (scene.volumeDb) {
            step = QStringLiteral("volumeDb");
            co_await control_->setVolume(*scene.volumeDb, runZone);
            result.applied.append(step);
        }
        if (scene.bass || scene.treble) {
            step = QStringLiteral("tone");
            co_await control_->setTone(scene.bass, scene.treble, runZone);
            result.applied.append(step);
        }
        if (scene.sub) {
            step = QStringLiteral("sub");
            co_await control_->setSubwoofer(*scene.sub, runZone);
            result.applied.append(step);
        }
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString applied =
        result.applied.isEmpty() ? QStringLiteral("nothing") : result.applied.join(QStringLiteral(", "));
    throw APIError(502, QStringLiteral("receiver_error"),
                   QStringLiteral("Scene \"") + scene.name + QStringLiteral("\" stopped at ") + step
                       + QStringLiteral(" (already applied: ") + applied + QStringLiteral("): ")
                       + describeFailure(failure));
}

} // namespace tw
