/*
 * Turns an endpoint into a reply body, trying again until an attempt succeeds or fails for good.
 * The client's send passes its shared objects by value to a free coroutine, which asks for a
 * token, sends, and then returns a 2xx body, waits out a 429, refreshes after a 401 or throws.
 * Waits and the refresh are counted apart, so one call makes at most four attempts: the first, two
 * after waits and one after a refresh.
 */
#include "spotify/SpotifyAPIClient.h"

#include <QPointer>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tw {
namespace {

QCoro::Task<QByteArray> sendWithRetries(std::shared_ptr<SpotifyHTTP> http, std::shared_ptr<SpotifyAuth> auth,
                                        SpotifySleepFunction sleep, QUrl origin, SpotifyEndpoint endpoint)
{
    // Answered as Spotify answers an id it does not know, before anything is sent.
    if (endpoint.hasUnusableID())
        throw SpotifyError::http(404, std::nullopt);
    int waits = 0;
    bool refreshed = false;
    for (;;) {
        const QString token = co_await auth->accessToken();
        HttpReply reply;
        try {
            reply = co_await http->data(endpoint.request(token, origin), CancelToken::none());
        } catch (const SpotifyError &) {
            throw;
        } catch (const std::exception &failure) {
            throw SpotifyError::network(QString::fromUtf8(failure.what()));
        }
        if (reply.status >= 200 && reply.status <= 299)
            co_return reply.body;
        if (reply.status == 429) {
            const double seconds = spotifyRetryAfterSeconds(reply.header("Retry-After"));
            // A wait of 10 s is accepted and 11 s fails at once; a third 429 fails whatever its
            // value.
            if (waits < kSpotifyMaxRetryWaits && seconds <= kSpotifyLongestRetryWait) {
                co_await sleep(seconds, CancelToken::none());
                ++waits;
                continue;
            }
            // Capping before the cast keeps a huge or infinite value within qint64. Rounding up
            // turns 10.2 into 11, and 0 is reported as 1.
            const double capped = std::min(seconds, kSpotifyLongestRateLimit);
            throw SpotifyError::rateLimited(std::max<qint64>(1, static_cast<qint64>(std::ceil(capped))));
        }
        if (reply.status == 401 && !refreshed) {
            co_await auth->refresh();
            refreshed = true;
            continue;
        }
        throw SpotifyError::fromResponse(reply.status, reply.body, endpoint);
    }
}

} // namespace

double spotifyRetryAfterSeconds(const QByteArray &value)
{
    double seconds = 0;
    const char *end = value.constData() + value.size();
    const auto [stop, error] = std::from_chars(value.constData(), end, seconds, std::chars_format::general);
    // Requiring stop to reach the end rejects trailing text, so "5 s" counts as 1, not 5.
    if (value.isEmpty() || error != std::errc() || stop != end || std::isnan(seconds) || seconds < 0)
        return 1.0;
    return seconds;
}

SpotifyAPIClient::SpotifyAPIClient(std::shared_ptr<SpotifyHTTP> http, std::shared_ptr<SpotifyAuth> auth,
                                   SpotifySleepFunction sleep, QUrl apiOrigin)
    : http_(std::move(http)), auth_(std::move(auth)), sleep_(std::move(sleep)), apiOrigin_(std::move(apiOrigin))
{
}

QCoro::Task<QByteArray> SpotifyAPIClient::send(SpotifyEndpoint endpoint)
{
    // The call keeps what it uses: it may outlive the client.
    return sendWithRetries(http_, auth_, sleep_, apiOrigin_, std::move(endpoint));
}

} // namespace tw
