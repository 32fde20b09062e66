#pragma once
// MockSpotifyService: the fixture Spotify service of mock launches and test runs. It never
// reaches the network, the keychain or a browser.
#include "spotify/SpotifyServicing.h"

#include <functional>

namespace tw {

class MockSpotifyService : public SpotifyServicing {
public:
    using ReceiverNameFunction = std::function<std::optional<QString>()>;

    static constexpr auto kUserID = "mock-user";
    static constexpr auto kUserName = "Mock Listener";

    MockSpotifyService(bool signedIn, ReceiverNameFunction receiverName);

    bool isSignedIn() const override { return signedIn_; }
    void setSignedIn(bool signedIn) { signedIn_ = signedIn; }
    std::optional<QString> userID() const override;
    std::optional<QString> userName() const override;
    void signOut() override { signedIn_ = false; }

    // The receiver's network name as the device list will show it.
    std::optional<QString> receiverName() const;

private:
    bool signedIn_;
    ReceiverNameFunction receiverName_;
};

} // namespace tw
