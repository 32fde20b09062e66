#pragma once
// SpotifyError: the one error of every Spotify operation (sign-in, token upkeep, Web API
// calls, the fixture service). Its description is the sentence the user sees.

#include "platform/UserFacingError.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace tw {

struct SpotifyEndpoint;

class SpotifyError : public UserFacingError {
public:
    enum class Kind {
        signInFailed, rateLimited, network, http, noClientID, notSignedIn, signInCancelled,
        signInExpired, premiumRequired, noActiveDevice, notYourPlaylist, userNotAdded,
    };

    static SpotifyError signInFailed(QString message);
    static SpotifyError rateLimited(qint64 seconds);
    static SpotifyError network(QString message);
    static SpotifyError http(qint64 status, std::optional<QString> message);
    static SpotifyError noClientID() { return SpotifyError(Kind::noClientID); }
    static SpotifyError notSignedIn() { return SpotifyError(Kind::notSignedIn); }
    static SpotifyError signInCancelled() { return SpotifyError(Kind::signInCancelled); }
    static SpotifyError signInExpired() { return SpotifyError(Kind::signInExpired); }
    static SpotifyError premiumRequired() { return SpotifyError(Kind::premiumRequired); }
    static SpotifyError noActiveDevice() { return SpotifyError(Kind::noActiveDevice); }
    static SpotifyError notYourPlaylist() { return SpotifyError(Kind::notYourPlaylist); }
    static SpotifyError userNotAdded() { return SpotifyError(Kind::userNotAdded); }

    // The case for a refused Web API reply, from its HTTP status, its error body's reason and
    // message, and the endpoint that was called.
    static SpotifyError fromResponse(int status, const QByteArray &body, const SpotifyEndpoint &endpoint);

    Kind kind() const { return kind_; }
    const std::optional<QString> &message() const { return message_; } // signInFailed, network, http
    qint64 seconds() const { return number_; }                          // rateLimited
    qint64 status() const { return number_; }                           // http

    QString errorDescription() const override;
    const char *what() const noexcept override { return what_.c_str(); }

    friend bool operator==(const SpotifyError &a, const SpotifyError &b)
    {
        return a.kind_ == b.kind_ && a.message_ == b.message_ && a.number_ == b.number_;
    }

private:
    explicit SpotifyError(Kind kind, std::optional<QString> message = std::nullopt, qint64 number = 0);

    Kind kind_;
    std::optional<QString> message_;
    qint64 number_ = 0;
    std::string what_;
};

} // namespace tw
