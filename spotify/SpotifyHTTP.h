#pragma once
// SpotifyHTTP: performs one HTTP request and gives the reply (status, headers, body), whatever
// its status. SpotifyNetworkSession is the application's: one long-lived network manager
// shared by the sign-in and the Web API client.
#include "platform/BoundedRequest.h"
#include "spotify/SpotifyEndpoint.h"

#include <QCoroTask>

namespace tw {

// The largest reply body taken from Spotify.
inline constexpr qint64 kSpotifyMaxReplyBytes = 16LL * 1024 * 1024;

class SpotifyHTTP {
public:
    virtual ~SpotifyHTTP() = default;

    // Throws HttpFailure when no HTTP reply arrives (no connection, time-out, a body over the
    // cap, `cancel` cancelled).
    virtual QCoro::Task<HttpReply> data(SpotifyRequest request, CancelToken cancel) = 0;
};

class SpotifyNetworkSession : public SpotifyHTTP {
public:
    SpotifyNetworkSession();
    // The network manager goes with deleteLater: a reply may still be inside its finished signal.
    ~SpotifyNetworkSession() override;
    SpotifyNetworkSession(const SpotifyNetworkSession &) = delete;
    SpotifyNetworkSession &operator=(const SpotifyNetworkSession &) = delete;

    // Redirects are followed only within the request's origin, so a bearer token never goes
    // elsewhere.
    QCoro::Task<HttpReply> data(SpotifyRequest request, CancelToken cancel) override;

private:
    QPointer<QNetworkAccessManager> manager_;
};

} // namespace tw
