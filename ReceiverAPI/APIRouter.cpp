// The router's gate, dispatch table and reply forms.

#include "ReceiverAPI/APIRouter.h"

#include "platform/Outcome.h"
#include "ReceiverAPI/FailureDescription.h"
#include "ReceiverAPI/ReceiverControl.h"
#include "ReceiverAPI/SceneStore.h"
#include "ReceiverAPI/TokenAuthenticator.h"
#include "ReceiverAPI/VolumeRateLimiter.h"

namespace tw {
namespace {

const QString kMethodGet = QStringLiteral("GET");
const QString kMethodPost = QStringLiteral("POST");
const QString kMethodDelete = QStringLiteral("DELETE");

APIError outsidePrefix()
{
    return {404, QStringLiteral("not_found"), QStringLiteral("No such endpoint. The API lives under /api/v1.")};
}

APIError unauthorized()
{
    return {401, QStringLiteral("unauthorized"),
            QStringLiteral("Missing or wrong token. Send \"Authorization: Bearer <token>\".")};
}

APIError noSuchEndpoint(const QStringList &segments)
{
    return {404, QStringLiteral("not_found"),
            QStringLiteral("No such endpoint: /api/v1/") + segments.join(u'/') + QStringLiteral(".")};
}

APIError receiverError(const QString &description)
{
    return {502, QStringLiteral("receiver_error"), QStringLiteral("The receiver call failed: ") + description};
}

APIError invalidZone()
{
    return {400, QStringLiteral("invalid_zone"), QStringLiteral("zone must be \"main\" or \"zone2\".")};
}

void requireMethod(const HTTPRequest &request, std::initializer_list<QString> allowed)
{
    for (const QString &method : allowed) {
        if (request.method == method)
            return;
    }
    QStringList names;
    for (const QString &method : allowed)
        names.append(method);
    throw APIRouter::methodNotAllowed(names.join(QStringLiteral(", ")));
}

} // namespace

APIRouter::APIRouter(std::shared_ptr<ReceiverControl> control, std::shared_ptr<SceneStore> scenes,
                     ReceiverAPIConfiguration configuration, std::shared_ptr<TokenAuthenticator> authenticator,
                     std::shared_ptr<VolumeRateLimiter> rateLimiter)
    : control_(std::move(control))
    , scenes_(std::move(scenes))
    , configuration_(configuration)
    , authenticator_(std::move(authenticator))
    , rateLimiter_(std::move(rateLimiter))
{
}

QCoro::Task<HTTPResponse> APIRouter::handle(HTTPRequest request)
{
    const QStringList &segments = request.pathSegments;
    if (segments.size() < 2 || segments[0] != QLatin1String("api") || segments[1] != QLatin1String("v1"))
        co_return HTTPResponse::error(outsidePrefix());
    if (!authenticator_ || !authenticator_->isAuthorized(request))
        co_return HTTPResponse::error(unauthorized());

    Outcome<HTTPResponse> routed = co_await outcomeOf(route(request, segments.mid(2)));
    if (routed.value)
        co_return std::move(*routed.value);
    const std::exception_ptr failure = routed.failure;
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &error) {
        co_return HTTPResponse::error(error);
    } catch (...) {
        co_return HTTPResponse::error(receiverError(describeFailure(failure)));
    }
}

QCoro::Task<HTTPResponse> APIRouter::route(HTTPRequest request, QStringList segments)
{
    if (segments.size() == 1) {
        const QString &path = segments.front();
        if (path == QLatin1String("status")) {
            requireMethod(request, {kMethodGet});
            co_return co_await getStatus(std::move(request));
        }
        if (path == QLatin1String("inputs")) {
            requireMethod(request, {kMethodGet});
            co_return co_await getInputs(std::move(request));
        }
        if (path == QLatin1String("sound-modes")) {
            requireMethod(request, {kMethodGet});
            co_return co_await getSoundModes(std::move(request));
        }
        if (path == QLatin1String("power")) {
            requireMethod(request, {kMethodPost});
            co_return co_await postPower(std::move(request));
        }
        if (path == QLatin1String("volume")) {
            requireMethod(request, {kMethodPost});
            co_return co_await postVolume(std::move(request));
        }
        if (path == QLatin1String("mute")) {
            requireMethod(request, {kMethodPost});
            co_return co_await postMute(std::move(request));
        }
        if (path == QLatin1String("input")) {
            requireMethod(request, {kMethodPost});
            co_return co_await postInput(std::move(request));
        }
        if (path == QLatin1String("sound-mode")) {
            requireMethod(request, {kMethodPost});
            co_return co_await postSoundMode(std::move(request));
        }
        if (path == QLatin1String("tone")) {
            requireMethod(request, {kMethodPost});
            co_return co_await postTone(std::move(request));
        }
        if (path == QLatin1String("subwoofer")) {
            requireMethod(request, {kMethodPost});
            co_return co_await postSubwoofer(std::move(request));
        }
        if (path == QLatin1String("playback")) {
            requireMethod(request, {kMethodPost});
            co_return co_await postPlayback(std::move(request));
        }
        if (path == QLatin1String("scenes")) {
            requireMethod(request, {kMethodGet, kMethodPost});
            if (request.method == kMethodGet)
                co_return co_await getScenes();
            co_return co_await postScene(std::move(request));
        }
    }
    if (segments.size() == 3 && segments[0] == QLatin1String("scenes") && segments[2] == QLatin1String("run")) {
        requireMethod(request, {kMethodPost});
        co_return co_await postSceneRun(std::move(request), segments[1]);
    }
    if (segments.size() == 2 && segments[0] == QLatin1String("scenes")) {
        requireMethod(request, {kMethodGet, kMethodDelete});
        if (request.method == kMethodGet)
            co_return co_await getScene(segments[1]);
        co_return co_await deleteScene(segments[1]);
    }
    throw noSuchEndpoint(segments);
}

ReceiverAPI::Zone APIRouter::zoneFromQuery(const HTTPRequest &request)
{
    const auto it = request.query.constFind(QStringLiteral("zone"));
    if (it == request.query.constEnd())
        return ReceiverAPI::Zone::main;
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

HTTPResponse APIRouter::zoneReply(ReceiverAPI::Zone zone, JSONValue::Object keys)
{
    keys.insert_or_assign(QStringLiteral("zone"), JSONValue::string(ReceiverAPI::rawValue(zone)));
    keys.insert_or_assign(QStringLiteral("ok"), JSONValue::boolean(true));
    return jsonResponse(JSONValue::object(std::move(keys)), 200);
}

} // namespace tw
