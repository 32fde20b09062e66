#pragma once
// A stand-in for Spotify's accounts service and Web API on one loopback port, for tests and
// for running the app against (TONEWICK_SPOTIFY_ACCOUNTS_URL / TONEWICK_SPOTIFY_API_URL).
//
// Accounts: "/authorize" checks the seven query items of a PKCE sign-in and redirects to the
// redirect URI with a code (or with "error"); "/api/token" checks the code exchange (S256 of
// the verifier against the challenge, grant, client id, redirect URI) and refreshes, with or
// without a new refresh token, answering "invalid_grant" for a revoked one.
// Web API: "/v1/..." answers with the bearer token checked, from a small catalogue, and can be
// told to answer the next requests of a path otherwise (401, 429 with "Retry-After", 404
// "NO_ACTIVE_DEVICE", 403 "PREMIUM_REQUIRED", 204, a slow or cut reply). Every request is
// recorded.
#include "tests/fakes/LoopbackHttpServer.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <functional>

namespace tw::test {

class FakeSpotify : public QObject {
    Q_OBJECT
public:
    static constexpr auto kUserID = "stand-in-listener";
    static constexpr auto kUserName = "Stand-in Listener";

    explicit FakeSpotify(QString clientID, QObject *parent = nullptr);

    bool listen() { return server_.listen(); }
    QUrl origin() const { return server_.origin(); }
    const QList<HttpRequestRecord> &requests() const { return server_.requests(); }
    void clearRequests() { server_.clearRequests(); }
    // The recorded requests to one path ("/api/token", "/v1/me").
    QList<HttpRequestRecord> requestsTo(const QString &path) const;

    // Sign-in behaviour.
    void setExpiresIn(double seconds) { expiresIn_ = seconds; }
    // Only the next token issued lives this long.
    void setNextExpiresIn(double seconds) { nextExpiresIn_ = seconds; }
    void setRotateRefreshTokens(bool rotate) { rotateRefreshTokens_ = rotate; }
    // The next authorization ends with this "error" (such as "access_denied").
    void denyNextAuthorization(const QString &error) { denial_ = error; }
    // Every refresh token issued so far is refused with "invalid_grant".
    void revokeRefreshTokens();
    // Every access token issued so far gets 401 from the Web API.
    void expireAccessTokens();
    // Tokens issued elsewhere (a stored sign-in) count as this stand-in's own.
    void knowTokens(const QString &accessToken, const QString &refreshToken);
    // Token replies are held back this long.
    void setTokenDelay(std::chrono::milliseconds delay) { tokenDelay_ = delay; }
    int tokensIssued() const { return issued_; }

    // The next requests to `path` (any method) get these answers, in order, before the normal
    // ones.
    void queueAnswers(const QString &path, QList<HttpAnswer> answers);
    // What a GET of `path` ("/v1/me/playlists") answers from now on (200 with this JSON).
    void setResource(const QString &path, const QByteArray &json) { resources_.insert(path, json); }
    // What a GET of `path` answers from now on: 200 with the JSON the function gives at that
    // moment (a reply that follows other state, such as a device list). Wins over setResource.
    void setResource(const QString &path, std::function<QByteArray()> json) { liveResources_.insert(path, std::move(json)); }

    // Web API error bodies as Spotify writes them.
    static HttpAnswer apiError(int status, const QString &message, const QString &reason = {});
    static HttpAnswer rateLimited(const QByteArray &retryAfter);

private:
    HttpAnswer handle(const HttpRequestRecord &request);
    HttpAnswer authorize(const HttpRequestRecord &request);
    HttpAnswer token(const HttpRequestRecord &request);
    HttpAnswer api(const HttpRequestRecord &request);
    HttpAnswer issueTokens(bool withRefreshToken, const QString &scope);

    struct PendingCode {
        QString challenge;
        QString clientID;
        QString redirectURI;
    };

    LoopbackHttpServer server_;
    QString clientID_;
    double expiresIn_ = 3600;
    std::optional<double> nextExpiresIn_;
    bool rotateRefreshTokens_ = false;
    QString denial_;
    std::chrono::milliseconds tokenDelay_{0};
    int issued_ = 0;
    QHash<QString, PendingCode> codes_;
    QSet<QString> accessTokens_;
    QSet<QString> refreshTokens_;
    QHash<QString, QList<HttpAnswer>> queued_;
    QHash<QString, QByteArray> resources_;
    QHash<QString, std::function<QByteArray()>> liveResources_;
};

} // namespace tw::test
