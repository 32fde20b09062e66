#pragma once
// SpotifyAPIClient: sends every Web API request of the web service. It takes a fresh access
// token before each attempt, refreshes once after a 401, waits out short 429s (at most twice,
// at most 10 s each), maps refusals to SpotifyError and decodes replies. Main thread only.
#include "spotify/SpotifyAuth.h"
#include "spotify/SpotifyEndpoint.h"
#include "spotify/SpotifyError.h"
#include "spotify/SpotifyHTTP.h"
#include "spotify/SpotifyJson.h"
#include "spotify/SpotifySleep.h"

#include <QCoroTask>

#include <memory>

namespace tw {

// The longest "Retry-After" that is waited out, and how often one call waits.
inline constexpr double kSpotifyLongestRetryWait = 10.0;
inline constexpr int kSpotifyMaxRetryWaits = 2;
// A "Retry-After" beyond this is reported as this many seconds.
inline constexpr double kSpotifyLongestRateLimit = 24.0 * 60 * 60;

// The seconds of a "Retry-After" value: a decimal number (fraction and exponent allowed) and
// nothing else; a missing, unreadable, negative or not-a-number value counts as 1.
double spotifyRetryAfterSeconds(const QByteArray &value);

class SpotifyAPIClient {
public:
    // sleep: the wait between 429 retries; its failure (cancellation) ends the call unchanged.
    SpotifyAPIClient(std::shared_ptr<SpotifyHTTP> http, std::shared_ptr<SpotifyAuth> auth,
                     SpotifySleepFunction sleep = spotifyTaskSleep,
                     QUrl apiOrigin = QUrl(QString::fromLatin1(kSpotifyWebAPIOrigin)));

    // The body of a 2xx reply (possibly empty), or a SpotifyError.
    QCoro::Task<QByteArray> send(SpotifyEndpoint endpoint);

    // The reply decoded as T; a body that does not decode fails with http 200 "unexpected reply".
    template <typename T>
    QCoro::Task<T> decode(SpotifyEndpoint endpoint)
    {
        return decodeReply<T>(send(std::move(endpoint)));
    }

private:
    template <typename T>
    static QCoro::Task<T> decodeReply(QCoro::Task<QByteArray> sending)
    {
        const QByteArray body = co_await std::move(sending);
        try {
            co_return decodeSpotifyJson<T>(body);
        } catch (const SpotifyDecodingError &) {
            throw SpotifyError::http(200, QStringLiteral("unexpected reply"));
        }
    }

    std::shared_ptr<SpotifyHTTP> http_;
    std::shared_ptr<SpotifyAuth> auth_;
    SpotifySleepFunction sleep_;
    QUrl apiOrigin_;
};

} // namespace tw
