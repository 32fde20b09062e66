// Mapping refused Web API replies to SpotifyError (status × reason × message × endpoint), and
// every case's sentence.

#include "SpotifyTestSupport.h"

#include "spotify/SpotifyEndpoint.h"

using namespace tw;
using namespace tw::test;

namespace {

// Checks how a refused reply turns into a SpotifyError and which sentence that error shows. A row
// pairs a status, a body and an endpoint with the expected error and its words, and the
// parameterized test maps the reply and compares the error, its description and its what() text.
// Bodies come from the refusal helper, stored replies or literals, while sentences shared by
// several rows are constants. A plain test at the end covers errors built directly rather than
// mapped from a reply, and the rules of equality.
struct RefusalCase {
    const char *name;
    int status;
    QByteArray body;
    SpotifyEndpoint endpoint;
    SpotifyError expected;
    const char *sentence;
};

class SpotifyErrorMapping : public testing::TestWithParam<RefusalCase> {};

TEST_P(SpotifyErrorMapping, CaseAndSentence)
{
    const RefusalCase &row = GetParam();
    const SpotifyError error = SpotifyError::fromResponse(row.status, row.body, row.endpoint);
    // Equality takes in the carried message as well as the kind, so a row also fails when the
    // right kind of error holds the wrong text.
    EXPECT_EQ(error, row.expected);
    EXPECT_EQ(error.errorDescription(), QString::fromUtf8(row.sentence));
    // Compares characters; EXPECT_EQ on two char pointers would compare addresses instead.
    EXPECT_STREQ(error.what(), row.sentence);
}

// Builds the nested error object of a Web API reply. A null argument leaves its key out, while an
// empty string still writes it: refusal("") has a message that is present but empty.
QByteArray refusal(const char *message, const char *reason = nullptr)
{
    // Stays 400 whatever status the row passes. The row forbiddenWithMessage expects 403 with this
    // body, so the number in the error must come from the reply's status and not from the JSON.
    QJsonObject inner{{"status", 400}};
    if (message)
        inner.insert("message", QString::fromUtf8(message));
    if (reason)
        inner.insert("reason", QString::fromUtf8(reason));
    return QJsonDocument(QJsonObject{{"error", inner}}).toJson();
}

const char *const kNoDevice = "No Spotify device is on. Open Spotify on a device, then try again.";
const char *const kPremium = "Playing needs Spotify Premium.";
const char *const kUserNotAdded = "This Spotify account isn't added to the app in the Spotify dashboard.";
const char *const kNotYours = "Spotify only shows the songs in playlists you made or share.";
// A player command, for which a bare 404 or 403 has a meaning of its own. The 502 row uses it too,
// to show that other statuses from the player stay plain http errors.
const auto kPlay = SpotifyEndpoint::play(std::nullopt, SpotifyPlayRequest::context("c"));

// For 403 the rows fix an order: the reason PREMIUM_REQUIRED wins over message and endpoint, then
// a "not be registered" message in any letter case wins over the endpoint, then playlist items
// give notYourPlaylist and a bodiless player command gives premiumRequired. For 404 the reason
// NO_ACTIVE_DEVICE counts at a playlist endpoint too. The last row keeps "%1 %2" intact, which a
// sentence filled in by chained QString::arg calls could lose. Row names become test names, so
// they must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpotifyErrorMapping,
    testing::Values(
        RefusalCase{"expired", 401, refusal("The access token expired"), SpotifyEndpoint::me(), SpotifyError::signInExpired(),
                    "Spotify sign-in expired. Sign in again in Settings."},
        RefusalCase{"noActiveDeviceStored", 404, spotifyData("error_no_active_device.json"), kPlay, SpotifyError::noActiveDevice(), kNoDevice},
        RefusalCase{"noActiveDeviceReasonAnyEndpoint", 404, refusal("x", "NO_ACTIVE_DEVICE"), SpotifyEndpoint::playlist("p"), SpotifyError::noActiveDevice(), kNoDevice},
        RefusalCase{"playerNotFoundWithoutBody", 404, "", SpotifyEndpoint::seek("d", 1), SpotifyError::noActiveDevice(), kNoDevice},
        RefusalCase{"playlistNotFound", 404, refusal("Resource not found"), SpotifyEndpoint::playlist("p"),
                    SpotifyError::http(404, QStringLiteral("Resource not found")), "Spotify error 404: Resource not found"},
        RefusalCase{"premiumStored", 403, spotifyData("error_premium_required.json"), kPlay, SpotifyError::premiumRequired(), kPremium},
        RefusalCase{"premiumBeforeNotYours", 403, refusal("x", "PREMIUM_REQUIRED"), SpotifyEndpoint::playlistItems("p", 0), SpotifyError::premiumRequired(), kPremium},
        RefusalCase{"premiumBeforeNotRegistered", 403, refusal("the user may NOT BE REGISTERED", "PREMIUM_REQUIRED"), SpotifyEndpoint::me(), SpotifyError::premiumRequired(), kPremium},
        RefusalCase{"notYourPlaylist", 403, refusal("Forbidden"), SpotifyEndpoint::playlistItems("p", 0), SpotifyError::notYourPlaylist(), kNotYours},
        RefusalCase{"userNotAddedStored", 403, spotifyData("error_user_not_registered.json"), SpotifyEndpoint::me(), SpotifyError::userNotAdded(), kUserNotAdded},
        RefusalCase{"userNotAddedAnyCaseAnyEndpoint", 403, refusal("User Not Be Registered here"), SpotifyEndpoint::playlistItems("p", 0), SpotifyError::userNotAdded(), kUserNotAdded},
        RefusalCase{"playerForbidden", 403, "", SpotifyEndpoint::transfer("d", true), SpotifyError::premiumRequired(), kPremium},
        RefusalCase{"forbiddenWithMessage", 403, refusal("Insufficient client scope"), SpotifyEndpoint::me(),
                    SpotifyError::http(403, QStringLiteral("Insufficient client scope")), "Spotify error 403: Insufficient client scope"},
        RefusalCase{"forbiddenEmptyMessage", 403, refusal(""), SpotifyEndpoint::me(), SpotifyError::http(403, QString()), "Spotify error 403."},
        RefusalCase{"serverErrorNotJson", 500, "oops", SpotifyEndpoint::me(), SpotifyError::http(500, std::nullopt), "Spotify error 500."},
        RefusalCase{"badGatewayHtml", 502, spotifyData("error_bad_gateway.html"), kPlay, SpotifyError::http(502, std::nullopt), "Spotify error 502."},
        RefusalCase{"badGatewayWithMessage", 502, refusal("Bad gateway."), SpotifyEndpoint::queue(),
                    SpotifyError::http(502, QStringLiteral("Bad gateway.")), "Spotify error 502: Bad gateway."},
        // A mistyped field makes the whole body unreadable: no message, no reason.
        RefusalCase{"mistypedReason", 404, R"({"error": {"message": "m", "reason": 5}})", SpotifyEndpoint::playlist("p"), SpotifyError::http(404, std::nullopt), "Spotify error 404."},
        RefusalCase{"mistypedStatus", 400, R"({"error": {"status": "400", "message": "m"}})", SpotifyEndpoint::me(), SpotifyError::http(400, std::nullopt), "Spotify error 400."},
        RefusalCase{"errorIsText", 400, R"({"error": "invalid_client"})", SpotifyEndpoint::me(), SpotifyError::http(400, std::nullopt), "Spotify error 400."},
        RefusalCase{"placeholdersInMessage", 400, refusal("%1 %2"), SpotifyEndpoint::me(), SpotifyError::http(400, QStringLiteral("%1 %2")), "Spotify error 400: %1 %2"}),
    [](const auto &info) { return std::string(info.param.name); });

// These errors do not occur in the table above, so their sentences are checked here.
TEST(SpotifyError, Sentences)
{
    const std::pair<SpotifyError, const char *> rows[] = {
        {SpotifyError::signInFailed("state mismatch"), "Spotify sign-in failed: state mismatch"},
        {SpotifyError::rateLimited(7), "Spotify is busy. Try again in 7 s."},
        {SpotifyError::network("timed out"), "Can't reach Spotify: timed out"},
        {SpotifyError::noClientID(), "Add your Spotify Client ID in Settings."},
        {SpotifyError::notSignedIn(), "Sign in to Spotify in Settings."},
        {SpotifyError::signInCancelled(), "Sign-in was cancelled."},
    };
    for (const auto &[error, sentence] : rows)
        EXPECT_EQ(error.errorDescription(), QString::fromUtf8(sentence));
    // An absent message equals only an absent message.
    EXPECT_NE(SpotifyError::http(500, std::nullopt), SpotifyError::http(500, QString()));
    // The status is compared even when neither error has a message.
    EXPECT_NE(SpotifyError::http(500, std::nullopt), SpotifyError::http(501, std::nullopt));
    // Both carry the same text, so the kind alone must tell them apart.
    EXPECT_NE(SpotifyError::network("a"), SpotifyError::signInFailed("a"));
}

} // namespace
