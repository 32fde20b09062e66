#pragma once
// SpotifyServicing: the one interface through which the Spotify store reaches Spotify. So far
// it carries the sign-in state and the user's names; the catalogue and player operations join
// it with the Web API client.
#include <QString>

#include <optional>

namespace tw {

class SpotifyServicing {
public:
    virtual ~SpotifyServicing() = default;

    virtual bool isSignedIn() const = 0;
    virtual std::optional<QString> userID() const = 0;
    virtual std::optional<QString> userName() const = 0;
    virtual void signOut() = 0;
};

} // namespace tw
