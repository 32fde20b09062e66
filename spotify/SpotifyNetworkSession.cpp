/*
 * Sends each Spotify request through one network manager, created with the session, and hands back
 * the reply of a size- and time-limited fetch.
 */
#include "spotify/SpotifyHTTP.h"

namespace tw {

SpotifyNetworkSession::SpotifyNetworkSession() : manager_(new QNetworkAccessManager)
{
}

SpotifyNetworkSession::~SpotifyNetworkSession()
{
    // Deletion waits for the event loop, so a manager still delivering a signal can finish first.
    if (manager_)
        manager_->deleteLater();
}

QCoro::Task<HttpReply> SpotifyNetworkSession::data(SpotifyRequest request, CancelToken cancel)
{
    // A redirect to another scheme, host or port fails instead of being followed with the
    // request's headers.
    const HttpLimits limits{request.timeout, kSpotifyMaxReplyBytes, QNetworkRequest::SameOriginRedirectPolicy};
    co_return co_await boundedRequest(manager_, request.networkRequest(), request.method, request.body.value_or(QByteArray()),
                                      limits, std::move(cancel));
}

} // namespace tw
