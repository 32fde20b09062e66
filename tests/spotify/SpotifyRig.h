#pragma once
// The sign-in over real loopback HTTP: the Spotify stand-in, the application's network session,
// a browser stand-in that follows the authorize redirect and hands the callback back, an
// in-memory token store, and a clock the test moves.
#include "spotify/SpotifyAPIClient.h"
#include "spotify/SpotifyAuth.h"
#include "spotify/SpotifyHTTP.h"
#include "spotify/SpotifyWebService.h"
#include "spotify/SystemSpotifyWebAuth.h"
#include "tests/fakes/FakeSpotify.h"
#include "tests/support/Await.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <gtest/gtest.h>

namespace tw::test {

inline const QString kStandInClientID = QStringLiteral("0123456789abcdef0123456789abcdef");

// A wall clock that moves only when the test moves it.
struct ManualClock {
    SpotifyTime time = SpotifyTime(std::chrono::seconds(1'800'000'000));
    SpotifyNow function()
    {
        return [this] { return time; };
    }
    void advance(std::chrono::seconds by) { time += by; }
};

// Follows the authorize URL's redirect like a browser and hands the callback to `deliver`.
class StandInBrowser : public QObject {
public:
    std::function<void(const QUrl &)> deliver;
    QList<QUrl> opened;
    bool refuseToOpen = false;
    bool stayQuiet = false; // opens the page but never comes back
    bool failAfterStarting = false; // as xdg-open that finds no browser: starts, then fails
    std::function<void()> lastFailedLater; // how the last page opened would report its failure

    bool open(const QUrl &url, std::function<void()> failedLater = {})
    {
        opened.append(url);
        lastFailedLater = failedLater;
        if (refuseToOpen)
            return false;
        if (failAfterStarting) {
            QTimer::singleShot(0, this, std::move(failedLater));
            return true;
        }
        if (stayQuiet)
            return true;
        follow(url);
        return true;
    }

    // What the user's own browser does with the address: follows its redirect and hands the
    // callback back.
    void follow(const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = manager_.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (location.isValid() && deliver)
                deliver(location);
        });
    }

private:
    QNetworkAccessManager manager_;
};

struct SpotifyRig {
    FakeSpotify spotify{kStandInClientID};
    ManualClock clock;
    std::shared_ptr<SpotifyNetworkSession> http = std::make_shared<SpotifyNetworkSession>();
    std::shared_ptr<InMemorySpotifyTokenStore> store = std::make_shared<InMemorySpotifyTokenStore>();
    StandInBrowser browser;
    std::shared_ptr<SystemSpotifyWebAuth> webAuth;
    std::shared_ptr<SpotifyAuth> auth;
    QList<double> sleeps; // the waits between 429 retries, which return at once
    std::function<void()> onSleep;

    explicit SpotifyRig(std::optional<SpotifyTokens> stored = std::nullopt,
                        std::chrono::milliseconds responseTimeout = std::chrono::seconds(5))
    {
        EXPECT_TRUE(spotify.listen());
        store->tokens = std::move(stored);
        webAuth = std::make_shared<SystemSpotifyWebAuth>(
            [this](const QUrl &url, std::function<void()> failedLater) { return browser.open(url, std::move(failedLater)); },
                                                         responseTimeout);
        browser.deliver = [this](const QUrl &url) { webAuth->deliver(url); };
        auth = std::make_shared<SpotifyAuth>(http, store, webAuth, clock.function(), randomString, spotify.origin());
    }

    // Signed in with heldTokens(left), which the stand-in knows.
    void signInWith(std::chrono::seconds left)
    {
        const SpotifyTokens held = heldTokens(left);
        spotify.knowTokens(held.accessToken, held.refreshToken);
        store->tokens = held;
        auth = std::make_shared<SpotifyAuth>(http, store, webAuth, clock.function(), randomString, spotify.origin());
    }

    // The Web API client and the service over this rig's sign-in, against the stand-in.
    std::shared_ptr<SpotifyAPIClient> client()
    {
        return std::make_shared<SpotifyAPIClient>(http, auth, [this](double seconds, CancelToken) { return recordSleep(seconds); },
                                                  spotify.origin());
    }
    std::shared_ptr<SpotifyWebService> service() { return std::make_shared<SpotifyWebService>(auth, client()); }

    QCoro::Task<void> recordSleep(double seconds)
    {
        sleeps.append(seconds);
        if (onSleep)
            onSleep();
        co_return;
    }

    // Tokens as a sign-in at the clock's time would leave them, with `left` until expiry.
    SpotifyTokens heldTokens(std::chrono::seconds left) const
    {
        return SpotifyTokens{QStringLiteral("held-access"), QStringLiteral("held-refresh"), clock.time + left,
                             QStringLiteral("scope-a"), kStandInClientID, QStringLiteral("uid"), QStringLiteral("Name")};
    }
};

} // namespace tw::test
