// The Web API client against the loopback stand-in: waits after 429 (recorded, not slept),
// one refresh after 401 for every caller, refusals mapped per endpoint, transport failures,
// and replies that do not decode.
#include "SpotifyErrorMatch.h"
#include "SpotifyRig.h"

using namespace tw;
using namespace tw::test;
using std::chrono::seconds;

namespace {

// The default body decodes as a SpotifyUser whose id is "u1", so a row that expects success can
// tell the queued 200 from another reply by that id.
HttpAnswer ok(const QByteArray &body = R"({"id":"u1","display_name":"U"})")
{
    return HttpAnswer::json(200, body);
}

} // namespace

// Each row gets a rig of its own, so queued answers and recorded sleeps cannot carry over from one
// row to the next. The last lines call the header parser directly with values that would not
// survive the trip over HTTP.
TEST(SpotifyAPIClient, WaitsOutShortRateLimitsAndReportsLongOnes)
{
    struct Row {
        const char *name;
        QList<HttpAnswer> answers; // for GET /v1/me, then the stand-in's own
        // The waits in seconds, in order. An empty list means that the call had to end without
        // waiting.
        QList<double> sleeps;
        std::optional<SpotifyError> error; // absent: the stand-in's profile
    };
    const auto limited = FakeSpotify::rateLimited;
    // At most two waits are expected for one call: a third 429 ends it with the wait still asked
    // for, rounded up to whole seconds, so 0.2 is reported as 1 and 4.5 as 5. A wait of 30 s is
    // reported at once and nothing is slept. Numbers that are too large, infinity included, are
    // reported as 86400, which keeps the seconds in a range that a whole number can hold.
    const std::vector<Row> rows{
        {"3 s twice, then a reply", {limited("3"), limited("3"), ok()}, {3, 3}, std::nullopt},
        {"third 429 at 0.2 s", {limited("0.2"), limited("0.2"), limited("0.2")}, {0.2, 0.2}, SpotifyError::rateLimited(1)},
        {"third 429 at 4.5 s", {limited("4.5"), limited("4.5"), limited("4.5")}, {4.5, 4.5}, SpotifyError::rateLimited(5)},
        {"30 s is not waited", {limited("30")}, {}, SpotifyError::rateLimited(30)},
        {"no header counts as 1 s", {limited(QByteArray()), ok()}, {1}, std::nullopt},
        {"exponent", {limited("2e0"), ok()}, {2}, std::nullopt},
        {"negative counts as 1 s", {limited("-5"), ok()}, {1}, std::nullopt},
        {"a unit makes it unreadable", {limited("3s"), ok()}, {1}, std::nullopt},
        {"not a number counts as 1 s", {limited("nan"), ok()}, {1}, std::nullopt},
        {"huge is capped to a day", {limited("1e300")}, {}, SpotifyError::rateLimited(86400)},
        {"infinite is capped to a day", {limited("inf")}, {}, SpotifyError::rateLimited(86400)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SpotifyRig rig;
        rig.signInWith(seconds(3600));
        rig.spotify.queueAnswers(QStringLiteral("/v1/me"), row.answers);
        auto client = rig.client();
        // Error rows need no decoding, so send is enough. The other rows decode, which shows that
        // the body of the reply after the waits reaches the caller.
        if (row.error) {
            EXPECT_SPOTIFY_ERROR(client->send(SpotifyEndpoint::me()), *row.error);
        } else {
            EXPECT_EQ(test::await(client->decode<SpotifyUser>(SpotifyEndpoint::me())).id, QStringLiteral("u1"));
        }
        EXPECT_EQ(rig.sleeps, row.sleeps);
    }
    EXPECT_TRUE(SpotifyError::rateLimited(30).errorDescription().endsWith(QStringLiteral("30 s.")));
    // White space around the number (which HTTP itself strips on the wire) is no number.
    for (const char *value : {" 3", "3 ", "", "0x10", "3,5"})
        EXPECT_EQ(spotifyRetryAfterSeconds(value), 1.0) << value;
    // Zero is a readable number and stays 0, unlike the negative value in the table above, which
    // counts as 1 s.
    EXPECT_EQ(spotifyRetryAfterSeconds("0"), 0.0);
}

// Each block builds a new rig, because the counts of token requests and the name "access-1" depend
// on no refresh having happened before.
TEST(SpotifyAPIClient, RefreshesOnceAfterA401)
{
    // A 401 then a reply: one refresh, and the retry carries the new token.
    {
        SpotifyRig rig;
        rig.signInWith(seconds(3600));
        rig.spotify.expireAccessTokens();
        EXPECT_EQ(test::await(rig.client()->decode<SpotifyUser>(SpotifyEndpoint::me())).id,
                  QString::fromLatin1(FakeSpotify::kUserID));
        const auto me = rig.spotify.requestsTo(QStringLiteral("/v1/me"));
        // This must be an ASSERT, since the next lines index both requests.
        ASSERT_EQ(me.size(), 2);
        EXPECT_EQ(me[0].header("Authorization"), QByteArray("Bearer held-access"));
        EXPECT_EQ(me[1].header("Authorization"), QByteArray("Bearer access-1"));
        EXPECT_EQ(rig.spotify.requestsTo(QStringLiteral("/api/token")).size(), 1);
    }
    // A second 401 after the refresh: signInExpired, and the refreshed tokens stay.
    {
        SpotifyRig rig;
        rig.signInWith(seconds(3600));
        rig.spotify.queueAnswers(QStringLiteral("/v1/me"), {FakeSpotify::apiError(401, QStringLiteral("expired")),
                                                            FakeSpotify::apiError(401, QStringLiteral("expired"))});
        EXPECT_SPOTIFY_ERROR(rig.client()->send(SpotifyEndpoint::me()), SpotifyError::signInExpired());
        EXPECT_EQ(rig.spotify.requestsTo(QStringLiteral("/api/token")).size(), 1);
        // A 401 on the retry fails the call but does not sign out, unlike the refused refresh in
        // the last block.
        EXPECT_EQ(rig.auth->tokens()->accessToken, QStringLiteral("access-1"));
    }
    // Several calls that meet a 401 together share one refresh.
    {
        SpotifyRig rig;
        rig.signInWith(seconds(3600));
        rig.spotify.expireAccessTokens();
        // The delay keeps the refresh under way long enough for the other calls to meet their own
        // 401 meanwhile. Without it the calls might not overlap, and the shared refresh would go
        // untested.
        rig.spotify.setTokenDelay(std::chrono::milliseconds(100));
        auto client = rig.client();
        auto a = test::runInBackground(client->send(SpotifyEndpoint::me()));
        auto b = test::runInBackground(client->send(SpotifyEndpoint::devices()));
        auto c = test::runInBackground(client->send(SpotifyEndpoint::myPlaylists(0)));
        EXPECT_TRUE(a.succeeded() && b.succeeded() && c.succeeded()) << a.description() << b.description() << c.description();
        EXPECT_EQ(rig.spotify.requestsTo(QStringLiteral("/api/token")).size(), 1);
    }
    // A refused refresh signs out.
    {
        SpotifyRig rig;
        rig.signInWith(seconds(3600));
        rig.spotify.expireAccessTokens();
        // Both kinds of token are now refused: the access token leads to the refresh, and the
        // refresh then fails.
        rig.spotify.revokeRefreshTokens();
        EXPECT_SPOTIFY_ERROR(rig.client()->send(SpotifyEndpoint::me()), SpotifyError::signInExpired());
        // The tokens must be gone from the signed-in state and from the store as well.
        EXPECT_FALSE(rig.auth->tokens());
        EXPECT_FALSE(rig.store->tokens);
    }
}

TEST(SpotifyAPIClient, MapsEveryOtherOutcome)
{
    struct Row {
        const char *name;
        SpotifyEndpoint endpoint;
        HttpAnswer answer;
        SpotifyError expected;
    };
    // The reply is a valid 200 apart from being cut short, so the failure it causes can come only
    // from the transport.
    HttpAnswer cut = ok();
    cut.cutShort = true;
    // The HTML body of the 502 yields no message, hence the absent text. The last two rows fail in
    // decoding, and their error carries status 200 even where the reply was a 204.
    const std::vector<Row> rows{
        {"no active device", SpotifyEndpoint::play(std::nullopt, SpotifyPlayRequest::context(QStringLiteral("spotify:playlist:x"), std::nullopt)),
         FakeSpotify::apiError(404, QStringLiteral("Player command failed: No active device found"), QStringLiteral("NO_ACTIVE_DEVICE")),
         SpotifyError::noActiveDevice()},
        {"premium", SpotifyEndpoint::transfer(QStringLiteral("d1"), true),
         FakeSpotify::apiError(403, QStringLiteral("Player command failed: Premium required"), QStringLiteral("PREMIUM_REQUIRED")),
         SpotifyError::premiumRequired()},
        {"server error", SpotifyEndpoint::me(), HttpAnswer::json(502, "<html>bad gateway</html>"), SpotifyError::http(502, std::nullopt)},
        {"204 does not decode", SpotifyEndpoint::me(), HttpAnswer::json(204, {}),
         SpotifyError::http(200, QStringLiteral("unexpected reply"))},
        {"wrong shape", SpotifyEndpoint::me(), ok(R"({"display_name":"no id"})"), SpotifyError::http(200, QStringLiteral("unexpected reply"))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SpotifyRig rig;
        rig.signInWith(seconds(3600));
        rig.spotify.queueAnswers(QStringLiteral("/v1") + row.endpoint.path(), {row.answer});
        // The play and transfer rows do not return a user either, but their refusal is raised
        // before the body is decoded, so one type serves the whole table.
        EXPECT_SPOTIFY_ERROR(rig.client()->decode<SpotifyUser>(row.endpoint), row.expected);
    }
    // A 204 is an empty body for send.
    SpotifyRig rig;
    // The remaining steps share this rig and depend on their order: the cut reply needs a
    // signed-in client, and signing out comes last.
    rig.signInWith(seconds(3600));
    auto client = rig.client();
    EXPECT_EQ(test::await(client->send(SpotifyEndpoint::seek(QStringLiteral("d1"), 5))), QByteArray());
    // A cut reply is a network failure, with no retry.
    rig.spotify.queueAnswers(QStringLiteral("/v1/me"), {cut});
    // Only the kind is compared, which leaves the wording of the failure open.
    const std::optional<SpotifyError> failure = test::spotifyFailure(client->send(SpotifyEndpoint::me()));
    EXPECT_TRUE(failure && failure->kind() == SpotifyError::Kind::network) << describe(failure);
    // The only earlier call on this rig was the seek, so a count of 1 means that the cut request
    // was not sent again.
    EXPECT_EQ(rig.spotify.requestsTo(QStringLiteral("/v1/me")).size(), 1);
    // Signed out: nothing is sent.
    rig.auth->signOut();
    rig.spotify.clearRequests();
    EXPECT_SPOTIFY_ERROR(client->send(SpotifyEndpoint::me()), SpotifyError::notSignedIn());
    EXPECT_TRUE(rig.spotify.requests().isEmpty());
}

TEST(SpotifyAPIClient, AFailingSleepEndsTheCallUnchanged)
{
    SpotifyRig rig;
    rig.signInWith(seconds(3600));
    rig.spotify.queueAnswers(QStringLiteral("/v1/me"), {FakeSpotify::rateLimited("1")});
    // The hook throws in place of the wait that the 429 asks for. Its type is not SpotifyError, so
    // the test notices if the client wraps or replaces it.
    rig.onSleep = [] { throw std::runtime_error("wait cancelled"); };
    try {
        test::await(rig.client()->send(SpotifyEndpoint::me()));
        // This is reached only when the call returns normally; without it a swallowed exception
        // would pass unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "wait cancelled");
    }
}
