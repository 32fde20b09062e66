// The router's gate, dispatch table and reply forms.

#include "ReceiverAPI/APIRouter.h"

#include "platform/Outcome.h"
#include "platform/UserFacingError.h"
#include "ReceiverAPI/ReceiverControl.h"
#include "ReceiverAPI/TokenAuthenticator.h"

namespace tw {
namespace {

const QString kMethodGet = QStringLiteral("GET");
const QString kMethodPost = QStringLiteral("POST");
const QString kMethodDelete = QStringLiteral("DELETE");

// Sent before the token is looked at, so a caller without a token can get this reply too.
APIError outsidePrefix()
{
    return {404, QStringLiteral("not_found"), QStringLiteral("No such endpoint. The API lives under /api/v1.")};
}

APIError unauthorized()
{
    return {401, QStringLiteral("unauthorized"),
            QStringLiteral("Missing or wrong token. Send \"Authorization: Bearer <token>\".")};
}

// Takes the segments below the prefix: foo and bar give "No such endpoint: /api/v1/foo/bar.", and
// an empty list gives "/api/v1/.".
APIError noSuchEndpoint(const QStringList &segments)
{
    return {404, QStringLiteral("not_found"),
            QStringLiteral("No such endpoint: /api/v1/") + segments.join(u'/') + QStringLiteral(".")};
}

// The form for a failure that is not an APIError; handle passes the description taken from the
// caught exception.
APIError receiverError(const QString &description)
{
    return {502, QStringLiteral("receiver_error"), QStringLiteral("The receiver call failed: ") + description};
}

APIError invalidZone()
{
    return {400, QStringLiteral("invalid_zone"), QStringLiteral("zone must be \"main\" or \"zone2\".")};
}

// Two zones asked at once: neither is taken for the other.
APIError repeatedZone()
{
    return {400, QStringLiteral("invalid_zone"), QStringLiteral("zone must be given once, as \"main\" or \"zone2\".")};
}

// The segment that a "*" of the path matched (empty when none), or nothing when the path does
// not match.
std::optional<QString> matchPath(const QStringList &path, const QStringList &segments)
{
    // With equal lengths settled first, the index below is valid in both lists, and a "*" stands
    // for exactly one segment.
    if (path.size() != segments.size())
        return std::nullopt;
    QString name;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] == QLatin1String("*"))
            name = segments[i];
        else if (path[i] != segments[i])
            return std::nullopt;
    }
    return name;
}

} // namespace

// Members are initialized in the order the class declares them, and this list depends on it:
// control_ copies the pointer before checks_ moves it away, and checks_ exists before scenes_
// receives it. Reordering the declarations would break this.
APIRouter::APIRouter(std::shared_ptr<ReceiverControl> control, std::shared_ptr<SceneStore> scenes,
                     ReceiverAPIConfiguration configuration, std::shared_ptr<TokenAuthenticator> authenticator,
                     std::shared_ptr<VolumeRateLimiter> rateLimiter)
    : control_(control)
    , configuration_(configuration)
    , authenticator_(std::move(authenticator))
    , checks_(std::move(control), configuration, std::move(rateLimiter))
    , scenes_(std::move(scenes), checks_)
{
}

QCoro::Task<HTTPResponse> APIRouter::handle(HTTPRequest request)
{
    // Refers into this coroutine's own copy of the request, so it stays valid while the task is
    // suspended; route gets a separate copy.
    const QStringList &segments = request.pathSegments;
    // The size test comes first because the two index accesses need at least two segments.
    if (segments.size() < 2 || segments[0] != QLatin1String("api") || segments[1] != QLatin1String("v1"))
        co_return HTTPResponse::error(outsidePrefix());
    // A router built without an authenticator refuses each request that has the prefix.
    if (!authenticator_ || !authenticator_->isAuthorized(request))
        co_return HTTPResponse::error(unauthorized());

    // mid(2) drops "api" and "v1", so /api/v1/scenes/Movie is routed as scenes, Movie. Whatever
    // route throws is held in the outcome and turned into a reply below.
    Outcome<HTTPResponse> routed = co_await outcomeOf(route(request, segments.mid(2)));
    if (routed.value)
        co_return std::move(*routed.value);
    const std::exception_ptr failure = routed.failure;
    try {
        // Rethrown to sort the failure by type: an APIError keeps its own status and code,
        // anything else becomes a 502.
        std::rethrow_exception(failure);
    } catch (const APIError &error) {
        co_return HTTPResponse::error(error);
    } catch (...) {
        co_return HTTPResponse::error(receiverError(errorDescription(failure)));
    }
}

// The endpoints below /api/v1: method, path and handler, in the order a 405 names the methods.
const QList<APIRouter::Route> &APIRouter::routes()
{
    // Splits the path once, when the table is built, so that matchPath can compare segment by
    // segment.
    const auto route = [](const QString &method, const char *path, Endpoint endpoint) {
        return Route{method, QString::fromLatin1(path).split(u'/'), endpoint};
    };
    // Built on the first call and shared by all routers afterwards; the handlers are member
    // pointers, so the table holds no router's state.
    static const QList<Route> table = {
        route(kMethodGet, "status", &APIRouter::getStatus),
        route(kMethodGet, "inputs", &APIRouter::getInputs),
        route(kMethodGet, "sound-modes", &APIRouter::getSoundModes),
        route(kMethodPost, "power", &APIRouter::postPower),
        route(kMethodPost, "volume", &APIRouter::postVolume),
        route(kMethodPost, "mute", &APIRouter::postMute),
        route(kMethodPost, "input", &APIRouter::postInput),
        route(kMethodPost, "sound-mode", &APIRouter::postSoundMode),
        route(kMethodPost, "tone", &APIRouter::postTone),
        route(kMethodPost, "subwoofer", &APIRouter::postSubwoofer),
        route(kMethodPost, "playback", &APIRouter::postPlayback),
        route(kMethodGet, "scenes", &APIRouter::getScenes),
        route(kMethodPost, "scenes", &APIRouter::postScene),
        route(kMethodGet, "scenes/*", &APIRouter::getScene),
        route(kMethodDelete, "scenes/*", &APIRouter::deleteScene),
        route(kMethodPost, "scenes/*/run", &APIRouter::postSceneRun),
    };
    return table;
}

// Both parameters are taken by value because a coroutine may outlive the caller's temporaries,
// such as the list that mid(2) returns.
QCoro::Task<HTTPResponse> APIRouter::route(HTTPRequest request, QStringList segments)
{
    // A known path asked with a method it does not take is 405, naming the methods it takes.
    QStringList allowed;
    for (const Route &route : routes()) {
        const std::optional<QString> name = matchPath(route.path, segments);
        if (!name)
            continue;
        // The first row that fits both path and method wins. The request may be moved here since
        // the loop ends with this call.
        if (request.method == route.method)
            co_return co_await (this->*route.endpoint)(std::move(request), *name);
        // The search goes on, as a later row may have the same path: PUT on scenes/Movie collects
        // GET and DELETE, and the reply says "Use GET, DELETE here.".
        allowed.append(route.method);
    }
    if (!allowed.isEmpty())
        throw methodNotAllowed(allowed.join(QStringLiteral(", ")));
    throw noSuchEndpoint(segments);
}

ReceiverAPI::Zone APIRouter::zoneFromQuery(const HTTPRequest &request)
{
    const QString key = QStringLiteral("zone");
    // Tested before the lookup, so a repeated zone is refused whatever its values are, even when
    // they agree.
    if (request.repeatedQueryKeys.contains(key))
        throw repeatedZone();
    const auto it = request.query.constFind(key);
    if (it == request.query.constEnd())
        return ReceiverAPI::Zone::main;
    // zoneFromRaw matches exactly, so lower-casing is what lets "Zone2" through. An item that is
    // present but empty is not taken as main; it is refused as invalid.
    const auto zone = ReceiverAPI::zoneFromRaw(it->toLower());
    if (!zone)
        throw invalidZone();
    return *zone;
}

APIError APIRouter::methodNotAllowed(const QString &allowed)
{
    return {405, QStringLiteral("method_not_allowed"), QStringLiteral("Use ") + allowed + QStringLiteral(" here.")};
}

HTTPResponse APIRouter::jsonResponse(const JSONValue &value, int status)
{
    return HTTPResponse::json(value, status);
}

// Completes an endpoint's keys: {"mute": true} for zone2 becomes {"mute": true, "ok": true,
// "zone": "zone2"}. A "zone" or "ok" already among the keys is overwritten.
HTTPResponse APIRouter::zoneReply(ReceiverAPI::Zone zone, JSONValue::Object keys)
{
    keys.insert_or_assign(QStringLiteral("zone"), JSONValue::string(ReceiverAPI::rawValue(zone)));
    keys.insert_or_assign(QStringLiteral("ok"), JSONValue::boolean(true));
    return jsonResponse(JSONValue::object(std::move(keys)), 200);
}

} // namespace tw
