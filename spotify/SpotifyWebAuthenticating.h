#pragma once
// SpotifyWebAuthenticating: shows Spotify's sign-in page and gives the URL of the redirect
// that ends it.
#include "platform/CancelToken.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

namespace tw {

class SpotifyWebAuthenticating {
public:
    virtual ~SpotifyWebAuthenticating() = default;

    // The callback URL (scheme `callbackScheme`), or a SpotifyError: signInCancelled when
    // `cancel` is cancelled (a new sign-in or a sign-out), signInFailed otherwise.
    virtual QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme, CancelToken cancel) = 0;
};

} // namespace tw
