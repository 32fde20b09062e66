// The HTTP transport to Spotify over real loopback sockets (time-out, size cap, cut replies,
// cancellation, redirects only within the origin), and where the origins may point.
#include "spotify/SpotifyHTTP.h"
#include "spotify/SpotifyOrigins.h"
#include "tests/fakes/LoopbackHttpServer.h"
#include "tests/support/Await.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;
using std::chrono::milliseconds;

namespace {

// Runs the request to its end and turns the expected HttpFailure into a value to compare. Any
// other exception passes through and fails the test.
HttpFailure::Kind failureKind(QCoro::Task<HttpReply> task)
{
    try {
        test::await(std::move(task));
    } catch (const HttpFailure &failure) {
        return failure.kind();
    }
    // The failure is recorded here because the returned kind could satisfy a caller that only
    // checks with EXPECT_NE.
    ADD_FAILURE() << "the request did not fail";
    return HttpFailure::Kind::other;
}

SpotifyRequest requestTo(const QUrl &origin, const QString &path, milliseconds timeout = milliseconds(5000))
{
    SpotifyRequest request;
    request.method = "GET";
    request.url = originURL(origin, path);
    request.timeout = timeout;
    // The token rides along on each request built here, so the redirect test can tell from the
    // servers' records where it went.
    request.headers = {{"Authorization", "Bearer secret-token"}};
    return request;
}

} // namespace

TEST(SpotifyOrigins, OnlyLoopbackAddressesMayStandIn)
{
    struct Row {
        const char *text;
        const char *origin; // nullptr: refused
    };
    // Only http or https with a literal loopback address passes, which takes in all of 127.x.x.x
    // and ::1. "localhost" is refused because a name can resolve to anything. A path, query or
    // user name is refused as well, but a lone trailing slash is dropped.
    const std::vector<Row> rows{
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"https://127.5.6.7", "https://127.5.6.7"},
        {"http://[::1]:9000", "http://[::1]:9000"},
        {"http://localhost:8080", nullptr},
        {"http://10.0.0.1:8080", nullptr},
        {"http://accounts.spotify.com", nullptr},
        {"ftp://127.0.0.1", nullptr},
        {"http://127.0.0.1:8080/v1", nullptr},
        {"http://127.0.0.1:8080?x=1", nullptr},
        {"http://user@127.0.0.1:8080", nullptr},
        {"127.0.0.1:8080", nullptr},
        {"", nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<QUrl> origin = loopbackOrigin(QString::fromLatin1(row.text));
        EXPECT_EQ(origin.has_value(), row.origin != nullptr);
        // EXPECT_EQ does not stop the test, so a row that came out wrong must not be dereferenced.
        if (origin && row.origin) {
            EXPECT_EQ(origin->toString(), QString::fromLatin1(row.origin));
        }
    }

    // The two variables are judged separately: the loopback address is taken for the accounts,
    // while example.com is refused and the API keeps its real origin. One accepted override is
    // enough for isStandIn().
    qputenv(kSpotifyAccountsURLVariable, "http://127.0.0.1:5000");
    qputenv(kSpotifyAPIURLVariable, "http://example.com");
    const SpotifyOrigins origins = spotifyOriginsFromEnvironment();
    EXPECT_EQ(origins.accounts.toString(), QStringLiteral("http://127.0.0.1:5000"));
    EXPECT_EQ(origins.api.toString(), QString::fromLatin1(kSpotifyWebAPIOrigin));
    EXPECT_TRUE(origins.isStandIn());
    // The environment is shared by the whole process, so both are removed again, which also sets
    // up the last check.
    qunsetenv(kSpotifyAccountsURLVariable);
    qunsetenv(kSpotifyAPIURLVariable);
    EXPECT_FALSE(spotifyOriginsFromEnvironment().isStandIn());
}

TEST(SpotifyNetworkSession, SendsTheRequestAndGivesEveryReply)
{
    LoopbackHttpServer server([](const HttpRequestRecord &request) {
        // The status depends on the method, so the 429 below also shows that PUT reached the
        // server. A refusal by status is a reply and not an exception, which leaves the caller
        // able to read Retry-After.
        HttpAnswer answer = HttpAnswer::json(request.method == "PUT" ? 429 : 200, "{\"ok\":true}");
        answer.headers.append({QByteArray("Retry-After"), QByteArray("3")});
        return answer;
    });
    ASSERT_TRUE(server.listen());
    SpotifyNetworkSession session;
    SpotifyRequest request = requestTo(server.origin(), QStringLiteral("/v1/me/player/play"));
    request.method = "PUT";
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    request.body = "{\"uris\":[\"spotify:track:1\"]}";
    const HttpReply reply = test::await(session.data(request, CancelToken()));
    EXPECT_EQ(reply.status, 429);
    // Asked for in lower case although the server sent "Retry-After", since header names ignore
    // case.
    EXPECT_EQ(reply.header("retry-after"), QByteArray("3"));
    EXPECT_EQ(reply.body, QByteArray("{\"ok\":true}"));
    // Exactly one request: the session does not try again by itself after a 429.
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequestRecord &seen = server.requests().first();
    EXPECT_EQ(seen.method, QByteArray("PUT"));
    EXPECT_EQ(seen.header("Authorization"), QByteArray("Bearer secret-token"));
    EXPECT_EQ(seen.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(seen.body, *request.body);
}

TEST(SpotifyNetworkSession, EndsSlowCutHugeAndCancelledReplies)
{
    HttpAnswer answer;
    // The handler reads `answer` by reference, so each step below changes the server's behaviour
    // just by assigning to it before its request.
    LoopbackHttpServer server([&answer](const HttpRequestRecord &) { return answer; });
    ASSERT_TRUE(server.listen());
    SpotifyNetworkSession session;
    const SpotifyRequest request = requestTo(server.origin(), QStringLiteral("/v1/me"), milliseconds(200));

    answer = HttpAnswer::json(200, "{}");
    // Ten times the 200 ms the request allows.
    answer.delay = milliseconds(2000);
    EXPECT_EQ(failureKind(session.data(request, CancelToken())), HttpFailure::Kind::timedOut);

    answer = HttpAnswer::json(200, QByteArray(1000, 'x'));
    answer.cutShort = true;
    // Which kind a cut reply gives is left open, but it must fail on the cut itself and not by
    // sitting out the time limit.
    EXPECT_NE(failureKind(session.data(request, CancelToken())), HttpFailure::Kind::timedOut);

    answer = HttpAnswer::json(200, "{}");
    // The body is two bytes long and only the announced length is one byte over the cap, so the
    // refusal has to come from the header, before the data.
    answer.announcedLength = kSpotifyMaxReplyBytes + 1;
    EXPECT_EQ(failureKind(session.data(request, CancelToken())), HttpFailure::Kind::tooLarge);

    answer = HttpAnswer::json(200, "{}");
    answer.hang = true;
    CancelToken cancel;
    // The lambda holds a copy of the token, so this works only because copies share one state. The
    // request gets the default limit of 5000 ms, which keeps a time-out from getting in ahead of
    // the cancellation at 20 ms.
    QTimer::singleShot(20, [cancel] { cancel.cancel(); });
    EXPECT_EQ(failureKind(session.data(requestTo(server.origin(), QStringLiteral("/v1/me")), cancel)),
              HttpFailure::Kind::cancelled);
}

TEST(SpotifyNetworkSession, FollowsRedirectsOnlyWithinTheOrigin)
{
    LoopbackHttpServer elsewhere([](const HttpRequestRecord &) { return HttpAnswer::json(200, "{\"stolen\":true}"); });
    ASSERT_TRUE(elsewhere.listen());
    LoopbackHttpServer server([&elsewhere](const HttpRequestRecord &request) {
        if (request.path == QLatin1String("/v1/here"))
            return HttpAnswer::json(200, "{\"here\":true}");
        HttpAnswer moved = HttpAnswer::json(302, {});
        // "/v1/same" is sent on with a relative address, which the session has to resolve against
        // the request's own. Any path other than these two leads to the second server.
        const QUrl target = request.path == QLatin1String("/v1/same") ? QUrl(QStringLiteral("/v1/here"))
                                                                      : originURL(elsewhere.origin(), QStringLiteral("/v1/x"));
        moved.headers.append({QByteArray("Location"), target.toEncoded()});
        return moved;
    });
    ASSERT_TRUE(server.listen());
    SpotifyNetworkSession session;

    const HttpReply same = test::await(session.data(requestTo(server.origin(), QStringLiteral("/v1/same")), CancelToken()));
    EXPECT_EQ(same.body, QByteArray("{\"here\":true}"));
    // The last request recorded is the one for "/v1/here", so the token does travel along within
    // the origin.
    EXPECT_EQ(server.requests().last().header("Authorization"), QByteArray("Bearer secret-token"));

    // Another port is another origin: the redirect is not followed and the token stays home.
    try {
        const HttpReply away = test::await(session.data(requestTo(server.origin(), QStringLiteral("/v1/away")), CancelToken()));
        EXPECT_EQ(away.status, 302);
    } catch (const HttpFailure &) {
        // Qt may also end an insecure redirect as an error; either way nothing was sent there.
    }
    // Judged by the second server's own record, which holds whichever way the redirect ended
    // above.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}
