// The Spotify store's sign-in over the real web service and the loopback stand-in, with no
// Secret Service: the sign-in works for the session and says once in the settings' message
// that it will not be remembered.
#include "SpotifyRig.h"

#include "spotify/KeychainSpotifyTokenStore.h"
#include "spotify/SpotifyStore.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/SubprocessTest.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

constexpr const char *kMarker = "TONEWICK_TEST_SPOTIFY_STORE_SIGN_IN";

// The Spotify store over the rig's sign-in (built over `tokens`), beside a receiver store
// that connects to nothing.
struct StoreOverWeb {
    explicit StoreOverWeb(SpotifyRig &web, std::shared_ptr<SpotifyTokenStore> tokens)
    {
        web.auth = std::make_shared<SpotifyAuth>(web.http, std::move(tokens), web.webAuth, web.clock.function(),
                                                 randomString, web.spotify.origin());
        ReceiverStore &receiver = storeRig.make();
        receiver.settings().setSpotifyClientID(kStandInClientID);
        spotify = std::make_unique<SpotifyStore>(receiver, web.service());
    }
    StoreRig storeRig;
    std::unique_ptr<SpotifyStore> spotify;
};

} // namespace

TEST(SpotifyStoreSignIn, WithoutAKeyringTheSignInSaysItLastsThisSessionOnly)
{
    if (!insideSubprocess(kMarker))
        return rerunInside(QStringLiteral("without-secret-service.sh"), kMarker);

    SpotifyRig web;
    auto keychain = std::make_shared<KeychainSpotifyTokenStore>(QString::fromLatin1(kSpotifyKeychainService),
                                                                QString::fromLatin1(kSpotifyStandInKeychainAccount),
                                                                web.clock.function());
    StoreOverWeb rig(web, keychain);
    SpotifyStore &spotify = *rig.spotify;
    QStringList messages;
    QObject::connect(&spotify, &SpotifyStore::settingsMessageChanged,
                     [&] { messages << spotify.settingsMessage().value_or(QStringLiteral("(none)")); });

    // The sign-in works for this session, and says once that it will not be remembered.
    await(spotify.signIn());
    EXPECT_TRUE(spotify.isSignedIn());
    EXPECT_FALSE(spotify.signingIn());
    EXPECT_EQ(spotify.settingsMessage(),
              QStringLiteral("Signed in for this session only: no keyring is available to remember it."));
    EXPECT_FALSE(spotify.playlists().isEmpty()) << "the first playlists page loads as after any sign-in";
    await(spotify.loadPlaylists(false));
    EXPECT_EQ(messages, QStringList{spotify.settingsMessage().value_or(QString())}) << "said once";
}
