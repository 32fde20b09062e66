#pragma once
// SystemSpotifyWebAuth: the sign-in page in the desktop's default browser (xdg-open). The
// redirect to tonewick://spotify-callback comes back as a launch of Tonewick, which the running
// instance hands here through deliver(). A callback is taken only while a sign-in waits for
// one; every other link is dropped. When the browser does not open, the sign-in keeps waiting
// and says so with the page's address (browserDidNotOpen), for the user to open it by hand.
#include "platform/SharedOutcome.h"
#include "platform/UrlSchemeHandler.h"
#include "spotify/SpotifyWebAuthenticating.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tw {

// How long a sign-in waits for the browser's callback.
inline constexpr std::chrono::minutes kSpotifySignInResponseTimeout{10};
// The redirect that ends a sign-in: scheme and host of "tonewick://spotify-callback".
inline constexpr auto kSpotifyRedirectURI = "tonewick://spotify-callback";
inline constexpr auto kSpotifyCallbackScheme = "tonewick";

class SystemSpotifyWebAuth : public QObject, public SpotifyWebAuthenticating {
    Q_OBJECT
public:
    // Opens a URL in the browser; false when that could not be started. One that started and
    // then failed (xdg-open found no browser) calls failedLater, on this thread.
    using Opener = std::function<bool(const QUrl &, std::function<void()> failedLater)>;

    explicit SystemSpotifyWebAuth(Opener opener = defaultOpener(),
                                  std::chrono::milliseconds responseTimeout = kSpotifySignInResponseTimeout,
                                  QObject *parent = nullptr);
    // A sign-in still waiting ends with signInCancelled.
    ~SystemSpotifyWebAuth() override;

    // Opens the sign-in page and waits for the callback, `cancel`, or the response time-out
    // (signInFailed "no response"). A sign-in still waiting is ended with signInCancelled.
    QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme, CancelToken cancel) override;

    // A tonewick: link from a launch. True when it was the callback of the waiting sign-in;
    // otherwise it is dropped and logged without its query.
    bool deliver(const QUrl &link);
    // Why deliver() would drop this link now, as the end of a sentence ("no Spotify sign-in
    // is waiting for it"); empty when it would take it.
    QString linkRefusal(const QUrl &link) const;

    bool isWaiting() const { return static_cast<bool>(waiting_); }

    // Before the browser opens, this program becomes the handler of callback links when the
    // desktop has none (a build that was never installed); an installed handler stays.
    void setOwnLinkHandler(UrlSchemeHandler handler) { ownHandler_ = std::move(handler); }

    static Opener defaultOpener();

Q_SIGNALS:
    // The browser did not open the page of the sign-in still waiting: its address, to open by
    // hand (it holds no secret: the PKCE challenge, never its verifier).
    void browserDidNotOpen(const QUrl &address);

private:
    struct Waiting {
        SharedOutcome<QUrl> outcome;
        QString scheme;
        QTimer timer;
    };
    void end(const std::shared_ptr<Waiting> &waiting, std::exception_ptr error);

    Opener opener_;
    std::chrono::milliseconds responseTimeout_;
    std::optional<UrlSchemeHandler> ownHandler_;
    std::shared_ptr<Waiting> waiting_;
};

} // namespace tw
