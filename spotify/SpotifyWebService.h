#pragma once
// SpotifyWebService: the Spotify service over the Web API. Until the Web API client and the
// keychain token store are in place it holds no sign-in: every launch starts signed out.
#include "spotify/SpotifyServicing.h"

namespace tw {

class SpotifyWebService : public SpotifyServicing {
public:
    // keychainService and keychainAccount name the keychain item of the stored sign-in.
    SpotifyWebService(QString keychainService, QString keychainAccount);

    bool isSignedIn() const override { return false; }
    std::optional<QString> userID() const override { return std::nullopt; }
    std::optional<QString> userName() const override { return std::nullopt; }
    void signOut() override {}

    QString keychainService() const { return keychainService_; }
    QString keychainAccount() const { return keychainAccount_; }

private:
    QString keychainService_;
    QString keychainAccount_;
};

} // namespace tw
