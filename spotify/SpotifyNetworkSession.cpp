#include "spotify/SpotifyHTTP.h"

namespace tw {

SpotifyNetworkSession::SpotifyNetworkSession() : manager_(new QNetworkAccessManager)
{
}

SpotifyNetworkSession::~SpotifyNetworkSession()
{
    if (manager_)
        manager_->deleteLater();
}

QCoro::Task<HttpReply> SpotifyNetworkSession::data(SpotifyHTTPRequest request, CancelToken cancel)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    const HttpLimits limits{request.timeout, kSpotifyMaxReplyBytes, QNetworkRequest::SameOriginRedirectPolicy};
    co_return co_await boundedRequest(manager_, std::move(networkRequest), request.method, request.body, limits,
                                      std::move(cancel));
}

} // namespace tw
