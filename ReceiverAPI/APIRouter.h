#pragma once
// APIRouter: turns one parsed request into exactly one reply. Gate ("/api/v1" prefix, then the
// bearer token), dispatch with its 404 and 405 rules, the receiver endpoints with their value
// checks, and the scene endpoints over a scene service that shares the router's rate limiter.

#include "ReceiverAPI/APIChecks.h"
#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/APIValues.h"
#include "ReceiverAPI/HTTPRequest.h"
#include "ReceiverAPI/HTTPResponse.h"
#include "ReceiverAPI/JSONBody.h"
#include "ReceiverAPI/ReceiverAPIConfiguration.h"
#include "ReceiverAPI/SceneService.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tw {

class ReceiverControl;
class SceneStore;
class TokenAuthenticator;
class VolumeRateLimiter;

class APIRouter {
public:
    APIRouter(std::shared_ptr<ReceiverControl> control, std::shared_ptr<SceneStore> scenes,
              ReceiverAPIConfiguration configuration, std::shared_ptr<TokenAuthenticator> authenticator,
              std::shared_ptr<VolumeRateLimiter> rateLimiter);

    // Never fails: every outcome, a receiver failure included, is a reply. The router must
    // outlive the returned task.
    QCoro::Task<HTTPResponse> handle(HTTPRequest request);

    // The reply of the endpoint at `segments` (the path after "api" and "v1"); throws an
    // APIError or whatever a called operation threw.
    QCoro::Task<HTTPResponse> route(HTTPRequest request, QStringList segments);

    // The scenes as the scene endpoints reach them (their volume changes count against this
    // router's rate limit).
    const SceneService &scenes() const { return scenes_; }

    // The zone of the "zone" query item: main when there is none; refused when it is given
    // more than once.
    static ReceiverAPI::Zone zoneFromQuery(const HTTPRequest &request);
    static APIError methodNotAllowed(const QString &allowed);
    static HTTPResponse jsonResponse(const JSONValue &value, int status);
    // 200 with the endpoint's keys plus "ok" (true) and "zone".
    static HTTPResponse zoneReply(ReceiverAPI::Zone zone, JSONValue::Object keys);

    const ReceiverAPIConfiguration &configuration() const { return configuration_; }

private:
    // Every endpoint takes the request and the segment that the "*" of its path matched (a
    // scene's name; empty where the path has none).
    using Endpoint = QCoro::Task<HTTPResponse> (APIRouter::*)(HTTPRequest request, QString name);
    struct Route {
        QString method;
        QStringList path; // below /api/v1; "*" matches any one segment
        Endpoint endpoint;
    };
    static const QList<Route> &routes();

    // Receiver endpoints.
    QCoro::Task<HTTPResponse> getStatus(HTTPRequest request, QString);
    QCoro::Task<HTTPResponse> getInputs(HTTPRequest request, QString);
    QCoro::Task<HTTPResponse> getSoundModes(HTTPRequest request, QString);
    QCoro::Task<HTTPResponse> postPower(HTTPRequest request, QString);
    QCoro::Task<HTTPResponse> postVolume(HTTPRequest request, QString);
    QCoro::Task<HTTPResponse> postMute(HTTPRequest request, QString);
    QCoro::Task<HTTPResponse> postInput(HTTPRequest request, QString);
    QCoro::Task<HTTPResponse> postSoundMode(HTTPRequest request, QString);
    QCoro::Task<HTTPResponse> postTone(HTTPRequest request, QString);
    QCoro::Task<HTTPResponse> postSubwoofer(HTTPRequest request, QString);
    QCoro::Task<HTTPResponse> postPlayback(HTTPRequest request, QString);

    // Scene endpoints.
    QCoro::Task<HTTPResponse> getScenes(HTTPRequest, QString);
    QCoro::Task<HTTPResponse> postScene(HTTPRequest request, QString);
    QCoro::Task<HTTPResponse> getScene(HTTPRequest, QString name);
    QCoro::Task<HTTPResponse> deleteScene(HTTPRequest, QString name);
    QCoro::Task<HTTPResponse> postSceneRun(HTTPRequest request, QString name);

    std::shared_ptr<ReceiverControl> control_;
    const ReceiverAPIConfiguration configuration_;
    std::shared_ptr<TokenAuthenticator> authenticator_;
    const APIChecks checks_;
    const SceneService scenes_;
};

} // namespace tw
