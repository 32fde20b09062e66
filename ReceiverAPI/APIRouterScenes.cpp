// The router's scene endpoints: they read the request and word the reply; the scene service
// validates, stores and runs.

#include "ReceiverAPI/APIRouter.h"

#include "ReceiverAPI/SceneList.h"
#include "ReceiverAPI/SceneName.h"

#include <QTextBoundaryFinder>

namespace tw {
namespace {

// The error text in postScene spells this number out, so the two must change together.
constexpr qsizetype kMaxSceneNameCharacters = 64;

// These must be texts that zoneFromRaw knows; for any other it returns nothing, and the scene
// would be saved without the zone asked for.
const QStringList kZoneNames{QStringLiteral("main"), QStringLiteral("zone2")};

APIError badRequest(const char *code, const QString &message)
{
    return {400, QString::fromLatin1(code), message};
}

// User-perceived characters (grapheme clusters).
qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // toNextBoundary returns -1 past the end, so an empty text counts 0. An "e" followed by a
    // combining accent is two code units but counts 1.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

QCoro::Task<HTTPResponse> APIRouter::getScenes(HTTPRequest, QString)
{
    const QList<ReceiverScene> scenes = co_await scenes_.list();
    co_return jsonResponse(SceneList{scenes}.toJSONValue(), 200);
}

QCoro::Task<HTTPResponse> APIRouter::getScene(HTTPRequest, QString name)
{
    const auto scene = co_await scenes_.scene(name);
    // The throw passes through route to handle, which words the error reply.
    if (!scene)
        throw SceneService::sceneNotFound(name);
    co_return jsonResponse(scene->toJSONValue(), 200);
}

QCoro::Task<HTTPResponse> APIRouter::deleteScene(HTTPRequest, QString name)
{
    const bool removed = co_await scenes_.remove(name);
    if (!removed)
        throw SceneService::sceneNotFound(name);
    // Built by hand rather than with jsonResponse, because a 204 reply has no body.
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
    requireShowableSceneName(*name);

    // Fields missing from the body stay unset in the scene. Power and zone are converted here,
    // while the numbers are passed on without a range check.
    ReceiverScene scene;
    scene.name = *name;
    if (const auto power = stringField(QStringLiteral("power"), body))
        scene.power = APIChecks::parsePower(*power);
    // The zone comes from the body, as part of what is saved; running a scene reads it from the
    // query instead.
    if (const auto zone = APIChecks::readChoice(body, QStringLiteral("zone"), kZoneNames))
        scene.zone = ReceiverAPI::zoneFromRaw(*zone);
    scene.input = stringField(QStringLiteral("input"), body);
    scene.soundMode = stringField(QStringLiteral("soundMode"), body);
    scene.volumeDb = numberField(QStringLiteral("volumeDb"), body);
    scene.bass = numberField(QStringLiteral("bass"), body);
    scene.treble = numberField(QStringLiteral("treble"), body);
    scene.sub = numberField(QStringLiteral("sub"), body);

    const SavedScene saved = co_await scenes_.save(std::move(scene));
    // Replies with the scene as the service returned it, since the local one has been moved away.
    // The status is 201 for a new scene, else 200.
    co_return jsonResponse(saved.scene.toJSONValue(), saved.created ? 201 : 200);
}

QCoro::Task<HTTPResponse> APIRouter::postSceneRun(HTTPRequest request, QString name)
{
    // Without a "zone" item this is main. The reply below names the zone that the run reports, not
    // this one.
    const auto zone = zoneFromQuery(request);
    const SceneRunResult result = co_await scenes_.run(name, zone);
    co_return jsonResponse(JSONValue::object({
                               {QStringLiteral("applied"), JSONValue::strings(result.applied)},
                               {QStringLiteral("scene"), JSONValue::string(result.scene)},
                               {QStringLiteral("zone"), JSONValue::string(ReceiverAPI::rawValue(result.zone))},
                           }),
                           200);
}

} // namespace tw
