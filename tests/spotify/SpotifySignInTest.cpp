// The PKCE sign-in against the loopback stand-in of Spotify's accounts service: the authorize
// URL, the browser's round trip through the callback hand-off, the code exchange, and every
// way a sign-in ends without tokens.
#include "SpotifyErrorMatch.h"
#include "SpotifyRig.h"

#include "spotify/SpotifyPKCE.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace tw;
using namespace tw::test;

namespace {
// An empty string matches too, so this checks only which characters occur. The tests that use it
// compare the length separately.
const QRegularExpression kAlphabetOnly(QStringLiteral("^[A-Za-z0-9._~-]*$"));
} // namespace

// The two strings of 64 characters are compared with each other as well, since a generator that
// repeated itself would still pass the length and alphabet checks.
TEST(SpotifyPKCE, RandomStringsAndChallengeFollowRfc7636)
{
    EXPECT_EQ(randomString(0), QString());
    const QString a = randomString(64);
    const QString b = randomString(64);
    EXPECT_EQ(a.size(), 64);
    EXPECT_TRUE(kAlphabetOnly.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    // A SHA-256 digest has 32 bytes, which base64 writes as 44 characters, the last one a "=" of
    // padding. The URL form drops the padding, which leaves 43, and replaces "+" and "/", so none
    // of the three may appear.
    const QString challenge = codeChallenge(a);
    EXPECT_EQ(challenge.size(), 43);
    EXPECT_FALSE(challenge.contains(u'+') || challenge.contains(u'/') || challenge.contains(u'='));
}

TEST(SpotifyPKCE, FormBodyKeepsLettersMarksAndDigits)
{
    // A space must become %20 and a plus %2B, because form decoders read a bare "+" as a space.
    // The é goes through as its two UTF-8 bytes C3 A9, not percent-encoded, and a null value still
    // writes its name and the equals sign.
    EXPECT_EQ(formBody({{QStringLiteral("a"), QStringLiteral("x y+z/é~-._")}, {QStringLiteral("b"), QString()}}),
              QByteArray("a=x%20y%2Bz%2F\xc3\xa9~-._&b="));
    EXPECT_EQ(formBody({{QStringLiteral("r"), QStringLiteral("tonewick://spotify-callback")}}),
              QByteArray("r=tonewick%3A%2F%2Fspotify-callback"));
}

TEST(SpotifyPKCE, CallbackGivesTheCodeOrTheReason)
{
    struct Row {
        const char *callback;
        std::optional<SpotifyError> error; // absent: the code "c1"
    };
    // The rows also fix the order of the checks. An error with a value comes first, even with a
    // wrong state; then the state, so a bare callback reports a mismatch and not a missing code;
    // then the code. The first of two codes wins, and values are percent-decoded before use: c%31
    // gives c1 and %53 gives S.
    const std::vector<Row> rows{
        {"tonewick://spotify-callback?code=c1&state=S", std::nullopt},
        {"tonewick://spotify-callback?state=S&code=c1&code=other", std::nullopt},
        {"tonewick://spotify-callback?code=c%31&state=%53", std::nullopt},
        {"tonewick://spotify-callback?error=access_denied&state=S", SpotifyError::signInCancelled()},
        {"tonewick://spotify-callback?error=access_denied&state=wrong", SpotifyError::signInCancelled()},
        {"tonewick://spotify-callback?error=server_error&state=S",
         SpotifyError::signInFailed(QStringLiteral("server_error"))},
        {"tonewick://spotify-callback?error&code=c1&state=S", std::nullopt}, // "error" without a value
        {"tonewick://spotify-callback", SpotifyError::signInFailed(QStringLiteral("the reply didn't match"))},
        {"tonewick://spotify-callback?code=c1&state=T", SpotifyError::signInFailed(QStringLiteral("the reply didn't match"))},
        {"tonewick://spotify-callback?code=c1&state", SpotifyError::signInFailed(QStringLiteral("the reply didn't match"))},
        {"tonewick://spotify-callback?code=&state=S", SpotifyError::signInFailed(QStringLiteral("no code"))},
        {"tonewick://spotify-callback?code&state=S", SpotifyError::signInFailed(QStringLiteral("no code"))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.callback);
        try {
            // Coming back from this call is already a failure for a row that names an error, so
            // the expectation after it reports the code that was wrongly given.
            const QString code = authorizationCode(QUrl(QString::fromLatin1(row.callback)), QStringLiteral("S"));
            EXPECT_FALSE(row.error) << "gave the code " << code.toStdString();
            EXPECT_EQ(code, QStringLiteral("c1"));
        } catch (const SpotifyError &error) {
            // A throw in a row that expects the code fails here: row.error is empty, and the &&
            // stops before it is dereferenced.
            EXPECT_TRUE(row.error && error == *row.error) << describe(error);
        }
    }
}

TEST(SpotifySignIn, RunsThePkceFlowWithTheTrimmedClientID)
{
    SpotifyRig rig;
    // The blank before the client ID and the newline after it must be gone in both requests, as
    // when an ID is pasted with its surroundings. The form value is compared with the bare ID
    // below.
    test::await(rig.auth->signIn(QStringLiteral(" ") + kStandInClientID + QStringLiteral("\n")));

    // The stand-in checked the seven authorize items and S256 of the verifier; both passed.
    ASSERT_EQ(rig.browser.opened.size(), 1);
    // The query is taken fully encoded so that the separator between scopes can be seen as %20.
    // The one at the end of the expected text shows that further scopes follow.
    const QString query = rig.browser.opened.first().query(QUrl::FullyEncoded);
    EXPECT_TRUE(query.contains(QStringLiteral("scope=user-read-playback-state%20user-modify-playback-state%20")))
        << query.toStdString();
    const auto token = rig.spotify.requestsTo(QStringLiteral("/api/token"));
    ASSERT_EQ(token.size(), 1);
    QStringList names;
    for (const auto &[name, value] : token.first().formItems())
        names << name;
    // Comparing lists checks the order of the form items as well as their names, and would also
    // catch an extra or a repeated item.
    EXPECT_EQ(names, QStringList({"grant_type", "code", "redirect_uri", "client_id", "code_verifier"}));
    EXPECT_EQ(token.first().formValue(QStringLiteral("client_id")), kStandInClientID);
    const QString verifier = token.first().formValue(QStringLiteral("code_verifier"));
    EXPECT_EQ(verifier.size(), kSpotifyVerifierLength);
    EXPECT_TRUE(kAlphabetOnly.match(verifier).hasMatch());
    const auto authorize = rig.spotify.requestsTo(QStringLiteral("/authorize")).first();
    EXPECT_EQ(authorize.queryValue(QStringLiteral("state")).size(), kSpotifyStateLength);

    ASSERT_TRUE(rig.auth->tokens());
    const SpotifyTokens tokens = *rig.auth->tokens();
    EXPECT_EQ(tokens.accessToken, QStringLiteral("access-1"));
    EXPECT_EQ(tokens.refreshToken, QStringLiteral("refresh-1"));
    EXPECT_EQ(tokens.clientID, kStandInClientID);
    EXPECT_EQ(tokens.scope, spotifyScopes().join(u' '));
    // The rig's clock stands still during the sign-in, so the expiry can be compared exactly:
    // 1,800,000,000 + 3600 gives 1,800,003,600 seconds.
    EXPECT_EQ(tokens.expiresAt, rig.clock.time + std::chrono::seconds(3600));
    // The code exchange brings no user. The ID and name are added separately through setUser, as
    // happens before the second sign-in below.
    EXPECT_EQ(tokens.userID, std::nullopt);
    EXPECT_EQ(rig.store->tokens, tokens);
    EXPECT_FALSE(rig.webAuth->isWaiting());

    // A second sign-in replaces the account and uses a verifier and state of its own.
    rig.auth->setUser(QStringLiteral("someone"), QStringLiteral("Someone"));
    test::await(rig.auth->signIn(kStandInClientID));
    const auto second = rig.spotify.requestsTo(QStringLiteral("/api/token")).last();
    EXPECT_NE(second.formValue(QStringLiteral("code_verifier")), verifier);
    EXPECT_NE(rig.spotify.requestsTo(QStringLiteral("/authorize")).last().queryValue(QStringLiteral("state")),
              authorize.queryValue(QStringLiteral("state")));
    EXPECT_EQ(rig.auth->tokens()->accessToken, QStringLiteral("access-2"));
    // The user set before this sign-in must not survive it, or the new account's tokens would
    // carry the previous account's name.
    EXPECT_EQ(rig.auth->tokens()->userID, std::nullopt);
}

TEST(SpotifySignIn, EndsWithoutTokensAndLeavesTheHeldOnesAlone)
{
    // opensPage is the last member and has a default, so only the row that fails before a page is
    // opened has to spell it out.
    struct Row {
        const char *name;
        QString clientID = kStandInClientID;
        std::function<void(SpotifyRig &)> arrange;
        SpotifyError expected;
        bool opensPage = true;
    };
    const std::vector<Row> rows{
        {"blank client id", QStringLiteral(" \t\n"), [](SpotifyRig &) {}, SpotifyError::noClientID(), false},
        {"page refused", kStandInClientID, [](SpotifyRig &r) { r.browser.refuseToOpen = true; },
         SpotifyError::signInFailed(QStringLiteral("could not open the sign-in window"))},
        {"user said no", kStandInClientID, [](SpotifyRig &r) { r.spotify.denyNextAuthorization(QStringLiteral("access_denied")); },
         SpotifyError::signInCancelled()},
        {"accounts error", kStandInClientID, [](SpotifyRig &r) { r.spotify.denyNextAuthorization(QStringLiteral("server_error")); },
         SpotifyError::signInFailed(QStringLiteral("server_error"))},
        {"exchange 400 not JSON", kStandInClientID,
         [](SpotifyRig &r) { r.spotify.queueAnswers(QStringLiteral("/api/token"), {HttpAnswer::json(400, "nope")}); },
         SpotifyError::signInFailed(QStringLiteral("error 400"))},
        {"exchange without refresh token", kStandInClientID,
         [](SpotifyRig &r) {
             // Status 200 with an access token is not enough: without a refresh token the whole
             // sign-in fails, and the access token is not kept either.
             r.spotify.queueAnswers(QStringLiteral("/api/token"),
                                    {HttpAnswer::json(200, R"({"access_token":"a","expires_in":3600})")});
         },
         SpotifyError::signInFailed(QStringLiteral("no refresh token"))},
        {"exchange reply unreadable", kStandInClientID,
         [](SpotifyRig &r) {
             // The lifetime is a JSON string here, not a number. It is refused as unreadable and
             // not converted, although its text would parse as 3600.
             r.spotify.queueAnswers(QStringLiteral("/api/token"),
                                    {HttpAnswer::json(200, R"({"access_token":"a","expires_in":"3600","refresh_token":"r"})")});
         },
         SpotifyError::signInFailed(QStringLiteral("unexpected reply"))},
        {"exchange refused with a description", kStandInClientID,
         [](SpotifyRig &r) {
             // When the reply holds both an error code and a description, the description is what
             // the user gets to read; the status 503 does not show up in the message.
             r.spotify.queueAnswers(QStringLiteral("/api/token"),
                                    {HttpAnswer::json(503, R"({"error":"temporarily_unavailable","error_description":"Try later"})")});
         },
         SpotifyError::signInFailed(QStringLiteral("Try later"))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The inner rig is a temporary that only builds the tokens. Both rigs start their clocks
        // at the same time, so the tokens are one hour from expiry in the outer rig too.
        SpotifyRig rig(SpotifyRig().heldTokens(std::chrono::hours(1)));
        const std::optional<SpotifyTokens> before = rig.auth->tokens();
        row.arrange(rig);
        EXPECT_SPOTIFY_ERROR(rig.auth->signIn(row.clientID), row.expected);
        EXPECT_EQ(rig.auth->tokens(), before);
        EXPECT_EQ(rig.store->tokens, before);
        EXPECT_EQ(rig.browser.opened.size(), row.opensPage ? 1 : 0);
        EXPECT_FALSE(rig.webAuth->isWaiting());
    }
}

TEST(SpotifySignIn, AWaitingSignInEndsOnTimeOutSignOutOrANewSignIn)
{
    {
        // 50 milliseconds replace the rig's usual five seconds, so the test can sit through a real
        // time-out without slowing the run.
        SpotifyRig rig(std::nullopt, std::chrono::milliseconds(50));
        rig.browser.stayQuiet = true;
        EXPECT_SPOTIFY_ERROR(rig.auth->signIn(kStandInClientID), SpotifyError::signInFailed(QStringLiteral("no response")));
    }
    {
        SpotifyRig rig;
        rig.browser.stayQuiet = true;
        auto first = test::runInBackground(rig.auth->signIn(kStandInClientID));
        // The sign-out has to meet a sign-in that already waits for its callback; without this
        // wait the test might exercise an earlier stage.
        ASSERT_TRUE(test::waitUntil([&] { return rig.webAuth->isWaiting(); }));
        rig.auth->signOut();
        EXPECT_TRUE(first.settledWith(SpotifyError::signInCancelled())) << first.description();
    }
    {
        SpotifyRig rig;
        rig.browser.stayQuiet = true;
        auto first = test::runInBackground(rig.auth->signIn(kStandInClientID));
        ASSERT_TRUE(test::waitUntil([&] { return rig.webAuth->isWaiting(); }));
        // The flag is read each time a page is opened. The second sign-in's page is therefore
        // followed, while the first one's never was and can't answer late.
        rig.browser.stayQuiet = false;
        test::await(rig.auth->signIn(kStandInClientID));
        EXPECT_TRUE(first.settledWith(SpotifyError::signInCancelled())) << first.description();
        EXPECT_EQ(rig.auth->tokens()->accessToken, QStringLiteral("access-1"));
    }
}

TEST(SpotifySignIn, TakesACallbackOnlyWhileASignInWaits)
{
    SpotifyRig rig;
    const QUrl stray(QStringLiteral("tonewick://spotify-callback?code=stray&state=x"));
    // With no sign-in waiting, a link is turned down even if it has the right scheme and host and
    // carries a code.
    EXPECT_FALSE(rig.webAuth->deliver(stray));

    rig.browser.stayQuiet = true;
    auto signIn = test::runInBackground(rig.auth->signIn(kStandInClientID));
    ASSERT_TRUE(test::waitUntil([&] { return rig.webAuth->isWaiting(); }));
    // Another tonewick: link is not the callback; the sign-in keeps waiting.
    EXPECT_FALSE(rig.webAuth->deliver(QUrl(QStringLiteral("tonewick://elsewhere?code=x"))));
    EXPECT_TRUE(rig.webAuth->isWaiting());
    // The right link with a forged state ends it.
    EXPECT_TRUE(rig.webAuth->deliver(stray));
    EXPECT_TRUE(signIn.settledWith(SpotifyError::signInFailed(QStringLiteral("the reply didn't match"))))
        << signIn.description();
    EXPECT_FALSE(rig.auth->tokens());
    // The state is checked before the code is used, so a forged callback must not cause even a
    // token request.
    EXPECT_TRUE(rig.spotify.requestsTo(QStringLiteral("/api/token")).isEmpty());
}

// A browser that started and then failed (xdg-open without a browser) leaves the sign-in
// waiting and hands out the page's address; opened by hand, that page signs in. A failure
// that comes after its sign-in ended says nothing.
TEST(SpotifySignIn, ABrowserThatDoesNotOpenLeavesTheAddressAndTheSignInWaiting)
{
    SpotifyRig rig;
    // The spy has to be connected before the sign-in starts, since it records only the signals
    // sent after that.
    QSignalSpy notOpened(rig.webAuth.get(), &SystemSpotifyWebAuth::browserDidNotOpen);
    rig.browser.failAfterStarting = true;
    auto signIn = test::runInBackground(rig.auth->signIn(kStandInClientID));
    ASSERT_TRUE(test::waitUntil([&] { return notOpened.size() == 1; }));
    const QUrl address = notOpened.first().first().toUrl();
    ASSERT_EQ(rig.browser.opened.size(), 1);
    EXPECT_EQ(address, rig.browser.opened.first());
    EXPECT_FALSE(address.toString().contains(QStringLiteral("verifier"))) << "no secret in the address";
    EXPECT_TRUE(rig.webAuth->isWaiting());

    // follow() does not add to the list of opened pages; it stands for the user pasting the
    // address into a browser. The sign-in is still the one started above, so its own state
    // matches.
    rig.browser.follow(address);
    EXPECT_TRUE(signIn.succeeded()) << signIn.description();
    EXPECT_EQ(rig.auth->tokens()->accessToken, QStringLiteral("access-1"));

    // The page of a sign-in that was cancelled fails afterwards: nobody is told.
    rig.browser.failAfterStarting = false;
    rig.browser.stayQuiet = true;
    auto second = test::runInBackground(rig.auth->signIn(kStandInClientID));
    ASSERT_TRUE(test::waitUntil([&] { return rig.webAuth->isWaiting(); }));
    rig.auth->signOut();
    EXPECT_TRUE(second.settledWith(SpotifyError::signInCancelled())) << second.description();
    ASSERT_TRUE(rig.browser.lastFailedLater);
    // The callback belongs to the second page, whose sign-in has just been cancelled. The count
    // stays at 1, the signal from the first page.
    rig.browser.lastFailedLater();
    EXPECT_EQ(notOpened.size(), 1);
}
