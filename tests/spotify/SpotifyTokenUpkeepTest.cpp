// Keeping a signed-in account's tokens usable against the loopback stand-in: refresh within
// the expiry margin, one refresh for every caller, what a refresh reply keeps and drops, the
// refusals that sign out, refreshes that end after the account changed, and a store that
// reads slowly (a keychain that takes its time).
#include "SpotifyErrorMatch.h"
#include "SpotifyRig.h"

#include <QLoggingCategory>
#include <QTimer>

#include <QCoroSignal>

using namespace tw;
using namespace tw::test;
using std::chrono::seconds;

namespace {

// A rig signed in with tokens that the stand-in knows, `left` before they expire.
std::unique_ptr<SpotifyRig> signedInRig(seconds left)
{
    // Every call builds a rig of its own, so request counts, queued answers and the clock start
    // afresh in each round of a table loop.
    auto rig = std::make_unique<SpotifyRig>();
    rig->signInWith(left);
    return rig;
}

// A store whose background read hands over what it held when asked, once the gate opens.
struct SlowTokenStore : InMemorySpotifyTokenStore {
    using InMemorySpotifyTokenStore::InMemorySpotifyTokenStore;
    // A QCoro task starts running when it is called, so the copy below is taken at the call and
    // not when the result is awaited.
    QCoro::Task<std::optional<SpotifyTokens>> loadInBackground() override
    {
        // Copying before the coroutine suspends fixes the answer: a sign-out made while the gate
        // is shut cannot change what this read hands over. That makes the read out of date on
        // purpose.
        const std::optional<SpotifyTokens> held = tokens;
        // Nothing starts the timer until open(), so without that call this read never ends.
        co_await qCoro(&gate, &QTimer::timeout);
        co_return held;
    }
    // A zero interval fires on the next pass of the event loop, so open() returns before the read
    // resumes. The timer repeats, so a read that starts to wait only after open() gets through as
    // well.
    void open() { gate.start(0); }
    QTimer gate;
};

int tokenRequests(const SpotifyRig &rig)
{
    return static_cast<int>(rig.spotify.requestsTo(QStringLiteral("/api/token")).size());
}

} // namespace

TEST(SpotifyTokenUpkeep, RefreshesOnlyWithinAMinuteOfExpiry)
{
    struct Row {
        seconds left;
        bool refreshes;
    };
    // The margin includes its edge: with 61 seconds left the held token is handed out as it is,
    // with exactly 60 it is replaced. The last row is a token that ran out an hour ago, which
    // takes the same path as one about to expire.
    for (const Row row : {Row{seconds(61), false}, Row{seconds(60), true}, Row{seconds(-3600), true}}) {
        SCOPED_TRACE(row.left.count());
        auto rig = signedInRig(row.left);
        const QString token = test::await(rig->auth->accessToken());
        EXPECT_EQ(tokenRequests(*rig), row.refreshes ? 1 : 0);
        EXPECT_EQ(token, row.refreshes ? QStringLiteral("access-1") : QStringLiteral("held-access"));
    }
    // With no account there is nothing to refresh, so both entry points must fail with the same
    // error.
    SpotifyRig signedOut;
    EXPECT_SPOTIFY_ERROR(signedOut.auth->accessToken(), SpotifyError::notSignedIn());
    EXPECT_SPOTIFY_ERROR(signedOut.auth->refresh(), SpotifyError::notSignedIn());
}

TEST(SpotifyTokenUpkeep, CallersNeedingARefreshTogetherShareOne)
{
    auto rig = signedInRig(seconds(30));
    // The delay keeps the first refresh on the wire while the other two callers arrive; with an
    // instant answer they might find a fresh token and prove nothing about sharing.
    rig->spotify.setTokenDelay(std::chrono::milliseconds(100));
    QStringList tokens;
    // The captured reference lives in the lambda object and not in the coroutine's frame, so
    // `take` has to outlive the tasks it starts. The task comes in by value and is moved into the
    // frame, so that one needs no such care.
    auto take = [&tokens](QCoro::Task<QString> task) -> QCoro::Task<void> { tokens << co_await std::move(task); };
    auto first = test::runInBackground(take(rig->auth->accessToken()));
    auto second = test::runInBackground(take(rig->auth->accessToken()));
    // This caller asks for a refresh outright instead of for a token, and must still join the one
    // under way. Its result is not collected, which is why `tokens` ends with two entries for
    // three callers.
    auto third = test::runInBackground(rig->auth->refresh());
    EXPECT_TRUE(first.succeeded() && second.succeeded() && third.succeeded());
    EXPECT_EQ(tokenRequests(*rig), 1);
    // Every caller gets the new token, and the held tokens keep theirs.
    EXPECT_EQ(tokens, QStringList({"access-1", "access-1"}));
    EXPECT_EQ(rig->auth->tokens()->accessToken, QStringLiteral("access-1"));
    // The shared refresh has to be let go once it ends, so that a later expiry can start a new
    // one.
    EXPECT_FALSE(rig->auth->isRefreshing());
    // The next call with the fresh token sends nothing.
    EXPECT_EQ(test::await(rig->auth->accessToken()), QStringLiteral("access-1"));
    EXPECT_EQ(tokenRequests(*rig), 1);
}

TEST(SpotifyTokenUpkeep, ARefreshKeepsWhatItsReplyLeavesOut)
{
    // Without rotation the reply brings no new refresh token and the held one must survive; with
    // rotation "refresh-1" has to take its place.
    for (const bool rotate : {false, true}) {
        SCOPED_TRACE(rotate);
        auto rig = signedInRig(seconds(0));
        rig->spotify.setRotateRefreshTokens(rotate);
        // A copy made before the refresh, since the refresh replaces the tokens the auth holds.
        const SpotifyTokens held = *rig->auth->tokens();
        const SpotifyTokens fresh = test::await(rig->auth->refresh());
        const auto request = rig->spotify.requestsTo(QStringLiteral("/api/token")).first();
        // The whole body is compared, so the order of the fields is fixed and an extra field would
        // fail the test as much as a missing one.
        EXPECT_EQ(request.body, QByteArray("grant_type=refresh_token&refresh_token=held-refresh&client_id=")
                                    + kStandInClientID.toLatin1());
        EXPECT_EQ(fresh.accessToken, QStringLiteral("access-1"));
        EXPECT_EQ(fresh.refreshToken, rotate ? QStringLiteral("refresh-1") : held.refreshToken);
        EXPECT_EQ(fresh.scope, held.scope);
        EXPECT_EQ(fresh.clientID, held.clientID);
        EXPECT_EQ(fresh.userID, held.userID);
        EXPECT_EQ(fresh.userName, held.userName);
        // The returned tokens, the held ones and the stored ones must agree. If the store kept the
        // old refresh token after a rotation, the next start would begin with a token that had
        // been replaced.
        EXPECT_EQ(*rig->auth->tokens(), fresh);
        EXPECT_EQ(rig->store->tokens, fresh);
    }
}

TEST(SpotifyTokenUpkeep, ExpiryFromTheReplyIsClampedToAYear)
{
    struct Row {
        // Pasted into the reply as raw JSON, so a row can hold a number that no integer type could
        // carry.
        const char *expiresIn;
        std::chrono::milliseconds after;
    };
    // A fraction counts: 3600.5 seconds become 3,600,500 ms. A negative lifetime becomes zero, so
    // the token expires at once instead of in the past. 1e300 seconds would overflow a conversion
    // to milliseconds, so the limit has to apply before one is made.
    const std::vector<Row> rows{{"3600.5", std::chrono::milliseconds(3'600'500)},
                                {"-5", std::chrono::milliseconds(0)},
                                {"1e300", kMaxTokenLifetime}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expiresIn);
        auto rig = signedInRig(seconds(0));
        rig->spotify.queueAnswers(QStringLiteral("/api/token"),
                                  {HttpAnswer::json(200, QByteArray(R"({"access_token":"a","expires_in":)") + row.expiresIn + "}")});
        // An exact comparison works because the expiry is counted from the rig's clock and not
        // from the wall clock, so the time the request takes does not enter into it.
        EXPECT_EQ(test::await(rig->auth->refresh()).expiresAt, rig->clock.time + row.after);
    }
}

TEST(SpotifyTokenUpkeep, RefusedRefreshSignsOutOtherFailuresKeepTheAccount)
{
    struct Row {
        const char *name;
        // Run after the rig is signed in, so that the trouble hits the refresh and not the set-up.
        std::function<void(SpotifyRig &)> arrange;
        SpotifyError expected;
        bool signsOut;
    };
    // The status decides whether the account goes: 400 and 401 sign out even when the body is HTML
    // or empty, while 500 and 502 leave it alone. The body only supplies the text of the failure,
    // and where it names no code the status stands in, as in "error 502".
    const std::vector<Row> rows{
        {"revoked refresh token", [](SpotifyRig &r) { r.spotify.revokeRefreshTokens(); }, SpotifyError::signInExpired(), true},
        {"400 not JSON", [](SpotifyRig &r) { r.spotify.queueAnswers(QStringLiteral("/api/token"), {HttpAnswer::json(400, "<html>")}); },
         SpotifyError::signInExpired(), true},
        {"401 empty", [](SpotifyRig &r) { r.spotify.queueAnswers(QStringLiteral("/api/token"), {HttpAnswer::json(401, {})}); },
         SpotifyError::signInExpired(), true},
        {"500 with a code", [](SpotifyRig &r) {
             r.spotify.queueAnswers(QStringLiteral("/api/token"), {HttpAnswer::json(500, R"({"error":"server_error"})")});
         },
         SpotifyError::signInFailed(QStringLiteral("server_error")), false},
        {"502 empty object", [](SpotifyRig &r) { r.spotify.queueAnswers(QStringLiteral("/api/token"), {HttpAnswer::json(502, "{}")}); },
         SpotifyError::signInFailed(QStringLiteral("error 502")), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Ten seconds are inside the margin, so accessToken() below has to refresh by itself, and
        // the caller sees how that refresh failed.
        auto rig = signedInRig(seconds(10));
        const SpotifyTokens held = *rig->auth->tokens();
        row.arrange(*rig);
        EXPECT_SPOTIFY_ERROR(rig->auth->accessToken(), row.expected);
        // Memory and store must move together, either both emptied or both exactly as before.
        EXPECT_EQ(rig->auth->tokens(), row.signsOut ? std::nullopt : std::optional(held));
        EXPECT_EQ(rig->store->tokens, row.signsOut ? std::nullopt : std::optional(held));
        EXPECT_FALSE(rig->auth->isRefreshing());
    }
    // A transport failure is a network error and keeps the account.
    auto rig = signedInRig(seconds(10));
    // The status is 200 and the JSON is complete as written, but the connection ends early, so a
    // good status alone must not count as success.
    rig->spotify.queueAnswers(QStringLiteral("/api/token"), {[] {
                                  HttpAnswer cut = HttpAnswer::json(200, R"({"access_token":"a","expires_in":3600})");
                                  cut.cutShort = true;
                                  return cut;
                              }()});
    const std::optional<SpotifyError> failure = test::spotifyFailure(rig->auth->refresh());
    EXPECT_TRUE(failure && failure->kind() == SpotifyError::Kind::network) << describe(failure);
    EXPECT_TRUE(rig->auth->tokens());
}

TEST(SpotifyTokenUpkeep, ARefreshEndingAfterTheAccountChangedChangesNothing)
{
    // Signed out while the refresh is on the wire: its request is cancelled, nothing comes back.
    {
        auto rig = signedInRig(seconds(0));
        rig->spotify.setTokenDelay(std::chrono::milliseconds(200));
        auto refresh = test::runInBackground(rig->auth->refresh());
        ASSERT_TRUE(test::waitUntil([&] { return tokenRequests(*rig) == 1; }));
        rig->auth->signOut();
        EXPECT_TRUE(test::waitUntil([&] { return refresh.isDone(); }));
        EXPECT_FALSE(refresh.succeeded());
        // The condition never holds, so this only runs the event loop for 300 ms, longer than the
        // 200 ms delay. A late answer would have had its chance to bring the tokens back before
        // the checks below.
        test::waitUntil([] { return false; }, std::chrono::milliseconds(300)); // past the stand-in's answer
        EXPECT_FALSE(rig->auth->tokens());
        EXPECT_FALSE(rig->store->tokens);
    }
    // A new sign-in completes while the old account's refresh is slow: the sign-in's tokens
    // stay, and a refusal of the old refresh does not sign the new account out.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        auto rig = signedInRig(seconds(0));
        HttpAnswer late = refused ? HttpAnswer::json(400, R"({"error":"invalid_grant"})")
                                  : HttpAnswer::json(200, R"({"access_token":"late","expires_in":3600})");
        late.delay = std::chrono::milliseconds(400);
        rig->spotify.queueAnswers(QStringLiteral("/api/token"), {late});
        auto refresh = test::runInBackground(rig->auth->refresh());
        ASSERT_TRUE(test::waitUntil([&] { return tokenRequests(*rig) == 1; }));
        test::await(rig->auth->signIn(kStandInClientID));
        const SpotifyTokens signedIn = *rig->auth->tokens();
        EXPECT_EQ(signedIn.accessToken, QStringLiteral("access-1"));
        // The old refresh may still be on the wire here, but it no longer belongs to the account
        // now held.
        EXPECT_FALSE(rig->auth->isRefreshing());
        // The comparison has to wait for the old refresh to end, since only then could it
        // overwrite or clear the new tokens. How it ends is left open.
        EXPECT_TRUE(test::waitUntil([&] { return refresh.isDone(); }));
        EXPECT_EQ(rig->auth->tokens(), signedIn);
        EXPECT_EQ(rig->store->tokens, signedIn);
    }
}

TEST(SpotifyTokenUpkeep, SetUserAndSignOutWhileSignedOut)
{
    SpotifyRig rig;
    rig.auth->setUser(QStringLiteral("u"), QStringLiteral("U"));
    EXPECT_FALSE(rig.store->tokens);
    rig.store->tokens = rig.heldTokens(seconds(100)); // written behind the back of the signed-out auth
    // Signing out must clear the store even when the auth itself holds nothing.
    rig.auth->signOut();
    EXPECT_FALSE(rig.store->tokens);

    auto held = signedInRig(seconds(100));
    // Only the user's id and name change. An absent name is stored as absent, and the access token
    // stays as it was.
    held->auth->setUser(QStringLiteral("u2"), std::nullopt);
    EXPECT_EQ(held->store->tokens->userID, QStringLiteral("u2"));
    EXPECT_EQ(held->store->tokens->userName, std::nullopt);
    EXPECT_EQ(held->store->tokens->accessToken, QStringLiteral("held-access"));
}

TEST(SpotifyTokenUpkeep, AStoreThatReadsSlowlyHoldsNothingUp)
{
    SpotifyRig rig;
    const SpotifyTokens held = rig.heldTokens(seconds(3600));
    const auto makeAuth = [&rig](std::shared_ptr<SpotifyTokenStore> store) {
        return std::make_shared<SpotifyAuth>(rig.http, std::move(store), rig.webAuth, rig.clock.function(),
                                             randomString, rig.spotify.origin());
    };

    // Signed out while the read runs; a caller who needs the token waits for it.
    auto slow = std::make_shared<SlowTokenStore>(held);
    auto auth = makeAuth(slow);
    EXPECT_TRUE(auth->readingStored());
    EXPECT_FALSE(auth->tokens());
    // The task runs up to its first wait right here, so the caller is already waiting when the
    // gate opens. The token has an hour left, so it is handed out without a refresh.
    QCoro::Task<QString> asked = auth->accessToken();
    slow->open();
    EXPECT_EQ(test::await(std::move(asked)), QStringLiteral("held-access"));
    EXPECT_EQ(auth->tokens(), held);

    // A sign-out made while the read runs is newer than what the store held.
    auto late = std::make_shared<SlowTokenStore>(held);
    auto signedOut = makeAuth(late);
    signedOut->signOut();
    // The read now returns the copy it took at its start, tokens and all, although the user has
    // signed out since. The auth has to discard it.
    late->open();
    EXPECT_TRUE(test::waitUntil([&] { return !signedOut->readingStored(); }));
    EXPECT_FALSE(signedOut->tokens());
    EXPECT_THROW(test::await(signedOut->accessToken()), SpotifyError);
}

TEST(SpotifyTokenUpkeep, NoSecretReachesTheLog)
{
    QStringList lines;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture `lines` and
    // reaches it through this static instead.
    static QStringList *sink = nullptr;
    sink = &lines;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { sink->append(text); });
    QLoggingCategory::setFilterRules(QStringLiteral("com.plomet.Tonewick.*=true"));
    {
        // The rig lives in an inner scope so that it is gone before the handler is put back, and
        // whatever its teardown logs still goes to `lines`.
        SpotifyRig rig;
        test::await(rig.auth->signIn(kStandInClientID));
        rig.clock.advance(seconds(3600));
        test::await(rig.auth->accessToken());
        // A callback that no sign-in is waiting for still carries a code and a state, and the path
        // that turns it away must not log them.
        rig.webAuth->deliver(QUrl(QStringLiteral("tonewick://spotify-callback?code=STRAYCODE&state=STRAYSTATE")));
        rig.spotify.revokeRefreshTokens();
        rig.clock.advance(seconds(3600));
        // The outcome does not matter here; the call is made for what a refused refresh writes to
        // the log.
        test::spotifyFailure(rig.auth->accessToken());

        QStringList secrets{QStringLiteral("STRAYCODE"), QStringLiteral("STRAYSTATE"), QStringLiteral("access-1"),
                            QStringLiteral("access-2"), QStringLiteral("refresh-1")};
        // The code and its verifier differ from run to run, so they are read back from the
        // recorded requests instead of being written out here.
        for (const HttpRequestRecord &request : rig.spotify.requestsTo(QStringLiteral("/api/token")))
            secrets << request.formValue(QStringLiteral("code")) << request.formValue(QStringLiteral("code_verifier"));
        secrets << rig.spotify.requestsTo(QStringLiteral("/authorize")).first().queryValue(QStringLiteral("state"));
        // Refresh requests carry no code or verifier and leave empty strings in the list. Every
        // line contains the empty string, so one left in would fail all the checks.
        secrets.removeAll(QString());
        for (const QString &line : lines) {
            for (const QString &secret : secrets)
                EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        }
        // Without any captured line the loop above would pass without having checked a thing.
        EXPECT_FALSE(lines.isEmpty());
    }
    // Filter rules and message handler belong to the whole process, so both are put back for the
    // tests that follow. The handler must go before `lines` does, because it writes there.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
}
