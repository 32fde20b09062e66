/*
 * Checks the router's endpoints and the gates a request passes on its way to them: path prefix,
 * token, path, method and zone, along with the rate limit on volume changes. Two tables feed one
 * parameterized test, which sends each request to a fresh harness and compares the reply bytes and
 * the list of receiver calls. That list proves that a refused request stopped early enough, and
 * shows which reads come before a change. The remaining tests compare whole serialized responses,
 * or send several requests to one harness because the limiter remembers earlier ones.
 */
#include "tests/support/QtPrinters.h"
#include "tests/ReceiverAPI/RouterHarness.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tw;
using tw::test::errorBody;
using tw::test::RouterHarness;

namespace {

const QByteArray kJSONType = "application/json; charset=utf-8";

// One row of either table. The reply is compared byte for byte, so its keys must stand in the
// alphabetical order the router writes them in, and numbers in its spelling, such as -30 and not
// -30.0.
struct Case {
    // Used as the generated test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char *name;
    QString method;
    QString target;
    QByteArray body;
    int status;
    QByteArray reply;
    QStringList calls;                              // every ReceiverControl call, in order
    std::function<void(RouterHarness &)> setup = {}; // changes to the scripted receiver
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Case. A failing row then prints its name and not a dump of the struct's bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Both tables below instantiate this one fixture, so a check added to its test body applies to the
// gate rows and the receiver rows alike.
class APIRouterEndpoint : public testing::TestWithParam<Case> {};

TEST_P(APIRouterEndpoint, RepliesAndCallsInOrder)
{
    const Case &c = GetParam();
    // A new harness for each row keeps rate limit counts, injected failures and recorded calls
    // from leaking into the next one.
    RouterHarness h;
    // Has to run before the request is sent. Rows without a setup leave the function empty, and
    // calling an empty std::function would throw.
    if (c.setup)
        c.setup(h);
    const HTTPResponse response = h.send(c.method, c.target, c.body);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, c.reply);
    // Checked for errors as well as successes, so a row whose reply has no JSON body, such as a
    // 204, doesn't fit this table.
    EXPECT_EQ(response.headerValue("Content-Type"), QString(kJSONType));
    // The whole list is compared, reads included. An empty list therefore means the request was
    // answered without touching the receiver, and an added or reordered read fails the row even
    // when the reply is unchanged.
    EXPECT_EQ(h.control->calls(), c.calls);
}

QByteArray invalidValue(const QString &message)
{
    return errorBody(400, "invalid_value", message);
}

QByteArray missingField(const QString &message)
{
    return errorBody(400, "missing_field", message);
}

// A fragment of the error object, spliced in as text, so it brings its own trailing comma: cap
// sorts ahead of code. The validNames fragments sort after status and so begin with a comma.
const QByteArray kCap20 = "\"cap\":-20,";

// The rows fix the order of the gates: path, method, zone, body. methodBeforeZone is a GET with a
// bad zone on a POST endpoint and gets 405; zoneBeforeBody has a bad zone and no body and gets the
// zone message. Paths are case-sensitive, zone values are not. In zoneTwiceSpeltOtherwise %7A
// decodes to z, so repeated keys have to be counted after decoding; comparing the raw query text
// would miss the second zone.
INSTANTIATE_TEST_SUITE_P(
    Gate, APIRouterEndpoint,
    testing::Values(
        Case{"pathOnlyOneSegment", "GET", "/api/v1", {}, 404, errorBody(404, "not_found", "No such endpoint: /api/v1/."), {}},
        Case{"pathTooLong", "GET", "/api/v1/scenes/a/b", {}, 404,
             errorBody(404, "not_found", "No such endpoint: /api/v1/scenes/a/b."), {}},
        Case{"pathUnderStatus", "GET", "/api/v1/status/x", {}, 404,
             errorBody(404, "not_found", "No such endpoint: /api/v1/status/x."), {}},
        Case{"pathCaseSensitive", "GET", "/api/v1/Status", {}, 404,
             errorBody(404, "not_found", "No such endpoint: /api/v1/Status."), {}},
        Case{"getOnVolume", "GET", "/api/v1/volume", {}, 405, errorBody(405, "method_not_allowed", "Use POST here."), {}},
        Case{"putOnScenes", "PUT", "/api/v1/scenes", {}, 405,
             errorBody(405, "method_not_allowed", "Use GET, POST here."), {}},
        Case{"postOnScene", "POST", "/api/v1/scenes/x", "{}", 405,
             errorBody(405, "method_not_allowed", "Use GET, DELETE here."), {}},
        Case{"getOnRun", "GET", "/api/v1/scenes/x/run", {}, 405, errorBody(405, "method_not_allowed", "Use POST here."), {}},
        Case{"postOnStatus", "POST", "/api/v1/status", {}, 405, errorBody(405, "method_not_allowed", "Use GET here."), {}},
        Case{"methodBeforeZone", "GET", "/api/v1/power?zone=bad", {}, 405,
             errorBody(405, "method_not_allowed", "Use POST here."), {}},
        Case{"zoneUpperCase", "GET", "/api/v1/status?zone=Zone2", {}, 200,
             R"({"input":"Tuner","mute":true,"power":"standby","volumeDb":-50,"zone":"zone2"})", {"status zone2"}},
        Case{"zoneEmpty", "GET", "/api/v1/status?zone=", {}, 400,
             errorBody(400, "invalid_zone", "zone must be \"main\" or \"zone2\"."), {}},
        Case{"zoneUnknown", "GET", "/api/v1/inputs?zone=zone3", {}, 400,
             errorBody(400, "invalid_zone", "zone must be \"main\" or \"zone2\"."), {}},
        Case{"zoneBeforeBody", "POST", "/api/v1/mute?zone=zone3", {}, 400,
             errorBody(400, "invalid_zone", "zone must be \"main\" or \"zone2\"."), {}},
        Case{"scenesIgnoreZone", "GET", "/api/v1/scenes?zone=zone3", {}, 200, R"({"scenes":[]})", {}},
        // Two zones at once: neither is taken, whichever comes last, and nothing is sent.
        Case{"zoneTwice", "POST", "/api/v1/mute?zone=main&zone=zone2", R"({"mute":true})", 400,
             errorBody(400, "invalid_zone", "zone must be given once, as \"main\" or \"zone2\"."), {}},
        Case{"zoneTwiceAlike", "GET", "/api/v1/status?zone=zone2&zone=zone2", {}, 400,
             errorBody(400, "invalid_zone", "zone must be given once, as \"main\" or \"zone2\"."), {}},
        Case{"zoneTwiceSpeltOtherwise", "GET", "/api/v1/inputs?zone=main&%7Aone=zone2", {}, 400,
             errorBody(400, "invalid_zone", "zone must be given once, as \"main\" or \"zone2\"."), {}},
        Case{"receiverFailure", "GET", "/api/v1/status", {}, 502,
             errorBody(502, "receiver_error", "The receiver call failed: connection refused"), {"status main"},
             [](RouterHarness &h) {
                 // An exception that is not an APIError becomes a 502 with its what() text
                 // appended. The call is still expected in the list, as the receiver was asked
                 // before it failed.
                 h.control->failures["status"] = [] { throw std::runtime_error("connection refused"); };
             }},
        Case{"receiverAPIErrorPassesUnchanged", "GET", "/api/v1/inputs", {}, 503,
             errorBody(503, "not_connected", "No receiver is connected."), {"inputs main"},
             [](RouterHarness &h) {
                 h.control->failures["inputs"] = [] {
                     // An APIError keeps its own status, code and message, so the client sees 503
                     // and not the general 502.
                     throw APIError(503, "not_connected", "No receiver is connected.");
                 };
             }}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Volume rows read the cap before checking the value, so even -81 leaves a volumeCapDb call, while
// a malformed body leaves none. A step up is judged by its result, 0.5 dB higher: from -20.5 it
// reaches -20, equal to the cap and allowed; from -20 it would reach -19.5 and gets 422. A step
// down reads neither cap nor status. Names match regardless of case, spaces and hyphens, so HI FI
// fits both Hi-Fi and HiFi and is ambiguous. With two faults one is reported: bass before treble,
// a missing db before the wrong zone.
INSTANTIATE_TEST_SUITE_P(
    Receiver, APIRouterEndpoint,
    testing::Values(
        Case{"status", "GET", "/api/v1/status", {}, 200,
             R"({"input":"HDMI 1","mute":false,"power":"on","soundMode":"Straight","volumeDb":-40,"zone":"main"})",
             {"status main"}},
        Case{"statusIgnoresBody", "GET", "/api/v1/status", "not json", 200,
             R"({"input":"HDMI 1","mute":false,"power":"on","soundMode":"Straight","volumeDb":-40,"zone":"main"})",
             {"status main"}},
        Case{"inputsInOrder", "GET", "/api/v1/inputs", {}, 200,
             R"({"inputs":["HDMI 1","HDMI 2","AV 1","Hi-Fi","HiFi"],"zone":"main"})", {"inputs main"}},
        Case{"soundModesEmpty", "GET", "/api/v1/sound-modes?zone=zone2", {}, 200, R"({"soundModes":[],"zone":"zone2"})",
             {"soundModes zone2"}},
        Case{"powerOffMeansStandby", "POST", "/api/v1/power", R"({"power":"Off"})", 200,
             R"({"ok":true,"power":"standby","zone":"main"})", {"setPower standby main"}},
        Case{"powerUnknownWord", "POST", "/api/v1/power", R"({"power":"sleep"})", 400,
             invalidValue("\"power\" must be \"on\" or \"standby\" (\"off\" also works)."), {}},
        Case{"powerMissing", "POST", "/api/v1/power", "{}", 400, missingField("\"power\" is required."), {}},
        Case{"powerNoBody", "POST", "/api/v1/power", {}, 400,
             errorBody(400, "missing_body", "A JSON object body is required."), {}},
        Case{"powerUnknownKey", "POST", "/api/v1/power", R"({"power":"on","x":1})", 400,
             errorBody(400, "unknown_field", "Unknown field(s): x. Allowed: power."), {}},
        Case{"volumeAtCap", "POST", "/api/v1/volume", R"({"db":-20})", 200, R"({"ok":true,"volumeDb":-20,"zone":"main"})",
             {"volumeCapDb main", "setVolume -20 main"}},
        Case{"volumeAboveCap", "POST", "/api/v1/volume", R"({"db":-19.5})", 422,
             errorBody(422, "volume_above_cap", "Volume -19.5 dB is above the cap of -20 dB.", kCap20),
             {"volumeCapDb main"}},
        Case{"volumeAtMinimum", "POST", "/api/v1/volume?zone=zone2", R"({"db":-80.5})", 200,
             R"({"ok":true,"volumeDb":-80.5,"zone":"zone2"})", {"volumeCapDb zone2", "setVolume -80.5 zone2"}},
        Case{"volumeBelowMinimum", "POST", "/api/v1/volume", R"({"db":-81})", 400,
             errorBody(400, "out_of_range", "Volume must be at least -80.5 dB."), {"volumeCapDb main"}},
        Case{"volumeOffGrid", "POST", "/api/v1/volume", R"({"db":-30.25})", 400,
             errorBody(400, "invalid_step", "\"volume\" must be a multiple of 0.5 dB."), {"volumeCapDb main"}},
        // Within the grid's tolerance a value is the step it lies next to: that is what is sent
        // and what the reply names.
        Case{"volumeWithinGridTolerance", "POST", "/api/v1/volume", R"({"db":-30.0000000001})", 200,
             R"({"ok":true,"volumeDb":-30,"zone":"main"})", {"volumeCapDb main", "setVolume -30 main"}},
        Case{"toneWithinGridTolerance", "POST", "/api/v1/tone", R"({"bass":-5e-324,"treble":1.4999999999})", 200,
             R"({"bass":0,"ok":true,"treble":1.5,"zone":"main"})", {"setTone 0 1.5 main"}},
        Case{"subwooferWithinGridTolerance", "POST", "/api/v1/subwoofer", R"({"db":-2.0000000001})", 200,
             R"({"ok":true,"subwoofer":-2,"zone":"main"})", {"setSubwoofer -2 main"}},
        Case{"volumeBothKeys", "POST", "/api/v1/volume", R"({"db":-100,"step":"up"})", 400,
             invalidValue("Send either \"db\" or \"step\", not both."), {}},
        Case{"volumeNeither", "POST", "/api/v1/volume", "{}", 400,
             missingField("Send {\"db\": -30} or {\"step\": \"up\"|\"down\"}."), {}},
        Case{"volumeDbTypeFirst", "POST", "/api/v1/volume", R"({"db":"x","step":"left"})", 400,
             errorBody(400, "invalid_type", "\"db\" must be a number."), {}},
        Case{"stepUpperCase", "POST", "/api/v1/volume", R"({"step":"UP"})", 200, R"({"ok":true,"step":"up","zone":"main"})",
             {"volumeCapDb main", "status main", "stepVolume up main"}},
        Case{"stepUnknown", "POST", "/api/v1/volume", R"({"step":"left"})", 400,
             invalidValue("\"step\" must be one of: up, down."), {}},
        Case{"stepNumber", "POST", "/api/v1/volume", R"({"step":3})", 400,
             errorBody(400, "invalid_type", "\"step\" must be a string."), {}},
        Case{"stepUpToCap", "POST", "/api/v1/volume", R"({"step":"up"})", 200, R"({"ok":true,"step":"up","zone":"main"})",
             {"volumeCapDb main", "status main", "stepVolume up main"},
             [](RouterHarness &h) { h.control->statuses[ReceiverAPI::Zone::main].volumeDb = -20.5; }},
        Case{"stepUpPastCap", "POST", "/api/v1/volume", R"({"step":"up"})", 422,
             errorBody(422, "volume_above_cap", "Volume -19.5 dB is above the cap of -20 dB.", kCap20),
             {"volumeCapDb main", "status main"},
             [](RouterHarness &h) { h.control->statuses[ReceiverAPI::Zone::main].volumeDb = -20; }},
        Case{"stepDownIgnoresCap", "POST", "/api/v1/volume", R"({"step":"down"})", 200,
             R"({"ok":true,"step":"down","zone":"main"})", {"stepVolume down main"},
             [](RouterHarness &h) { h.control->capDb = -90; }},
        Case{"mute", "POST", "/api/v1/mute?zone=zone2", R"({"mute":true})", 200, R"({"mute":true,"ok":true,"zone":"zone2"})",
             {"setMute true zone2"}},
        Case{"muteNumber", "POST", "/api/v1/mute", R"({"mute":1})", 400,
             errorBody(400, "invalid_type", "\"mute\" must be true or false."), {}},
        Case{"inputMatched", "POST", "/api/v1/input", R"({"input":" hdmi-2 "})", 200,
             R"({"input":"HDMI 2","ok":true,"zone":"main"})", {"inputs main", "setInput HDMI 2 main"}},
        Case{"inputAmbiguous", "POST", "/api/v1/input", R"({"input":"HI FI"})", 400,
             errorBody(400, "ambiguous_name", "\"HI FI\" matches more than one input: Hi-Fi, HiFi.", {},
                       R"(,"validNames":["Hi-Fi","HiFi"])"),
             {"inputs main"}},
        Case{"inputUnknown", "POST", "/api/v1/input?zone=zone2", R"({"input":"Phono"})", 400,
             errorBody(400, "unknown_input", "No input called \"Phono\" in zone2.", {},
                       R"(,"validNames":["Tuner","HDMI 1"])"),
             {"inputs zone2"}},
        Case{"soundModeMatched", "POST", "/api/v1/sound-mode", R"({"soundMode":"7CH stereo"})", 200,
             R"({"ok":true,"soundMode":"7ch Stereo","zone":"main"})", {"soundModes main", "setSoundMode 7ch Stereo main"}},
        Case{"soundModeNoneInZone", "POST", "/api/v1/sound-mode?zone=zone2", R"({"soundMode":"Jazz"})", 400,
             errorBody(400, "not_supported", "zone2 has no sound modes."), {"soundModes zone2"}},
        Case{"soundModeUnknown", "POST", "/api/v1/sound-mode", R"({"soundMode":"Disco"})", 400,
             errorBody(400, "unknown_sound_mode", "No sound mode called \"Disco\" in main.", {},
                       R"(,"validNames":["Straight","7ch Stereo","Jazz Club"])"),
             {"soundModes main"}},
        Case{"soundModeMissing", "POST", "/api/v1/sound-mode", R"({"soundMode":null})", 400,
             missingField("\"soundMode\" is required."), {}},
        Case{"toneTrebleOnly", "POST", "/api/v1/tone", R"({"treble":1.5})", 200, R"({"ok":true,"treble":1.5,"zone":"main"})",
             {"setTone - 1.5 main"}},
        Case{"toneBassOutOfRange", "POST", "/api/v1/tone", R"({"bass":7,"treble":0.3})", 400,
             errorBody(400, "out_of_range", "\"bass\" must be between -6 and 6 dB."), {}},
        Case{"toneBassOffGrid", "POST", "/api/v1/tone", R"({"bass":0.3})", 400,
             errorBody(400, "invalid_step", "\"bass\" must be a multiple of 0.5 dB."), {}},
        Case{"toneNeither", "POST", "/api/v1/tone", "{}", 400, missingField("Send \"bass\", \"treble\" or both."), {}},
        Case{"subwooferMain", "POST", "/api/v1/subwoofer", R"({"db":-6})", 200, R"({"ok":true,"subwoofer":-6,"zone":"main"})",
             {"setSubwoofer -6 main"}},
        Case{"subwooferZone2", "POST", "/api/v1/subwoofer?zone=zone2", R"({"db":1})", 400,
             errorBody(400, "not_supported", "Subwoofer trim is only available in main."), {}},
        Case{"subwooferFieldFirst", "POST", "/api/v1/subwoofer?zone=zone2", "{}", 400,
             missingField("\"db\" is required."), {}},
        Case{"subwooferOutOfRange", "POST", "/api/v1/subwoofer", R"({"db":6.5})", 400,
             errorBody(400, "out_of_range", "\"db\" must be between -6 and 6 dB."), {}},
        Case{"playbackNext", "POST", "/api/v1/playback?zone=zone2", R"({"action":"Next"})", 200,
             R"({"action":"next","ok":true,"zone":"zone2"})", {"playback next zone2"}},
        Case{"playbackUnknown", "POST", "/api/v1/playback", R"({"action":"stop"})", 400,
             invalidValue("\"action\" must be one of: play, pause, next, previous."), {}},
        Case{"playbackMissing", "POST", "/api/v1/playback", R"({})", 400, missingField("\"action\" is required."), {}}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(APIRouterGate, PrefixComesBeforeTheToken)
{
    RouterHarness h;
    // /API/v1/status is in the list because the prefix is case-sensitive, and /api/v2/status
    // because the version is part of it.
    for (const QString target : {"/status", "/api/v2/status", "/API/v1/status", "/"}) {
        // Passing std::nullopt sends the request without a token. The answer is 404 and not 401,
        // which is what shows that the prefix is checked first.
        const HTTPResponse response = h.send("GET", target, {}, std::nullopt);
        // The JSON writer escapes each slash in the message as two bytes, and Content-Length
        // counts them: the body is 104 bytes long with both backslashes.
        EXPECT_EQ(response.serialized(),
                  "HTTP/1.1 404 Not Found\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 104\r\n"
                  "Connection: close\r\n\r\n"
                  R"({"error":{"code":"not_found","message":"No such endpoint. The API lives under \/api\/v1.","status":404}})")
            << target.toStdString();
    }
}

TEST(APIRouterGate, WrongOrMissingTokenIsUnauthorized)
{
    RouterHarness h;
    const QByteArray expected =
        "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json; charset=utf-8\r\n"
        "WWW-Authenticate: Bearer realm=\"Tonewick\"\r\nContent-Length: 122\r\nConnection: close\r\n\r\n"
        R"({"error":{"code":"unauthorized","message":"Missing or wrong token. Send \"Authorization: Bearer <token>\".","status":401}})";
    // No such endpoint exists, yet the reply is 401 and not 404: under the right prefix the token
    // is checked before the path is looked up, so a caller without one can't learn which endpoints
    // exist.
    EXPECT_EQ(h.send("GET", "/api/v1/nothing", {}, std::nullopt).serialized(), expected);
    // A wrong token must give the same bytes as a missing one, even when the request itself is
    // valid.
    EXPECT_EQ(h.send("POST", "/api/v1/power", R"({"power":"on"})", QString("Bearer wrong")).serialized(), expected);
    // The power request above had a valid body, so an empty list shows that it was stopped before
    // the receiver.
    EXPECT_TRUE(h.control->calls().isEmpty());
}

TEST(APIRouterRateLimit, SixthVolumeChangeInAZoneWaits)
{
    RouterHarness h;
    // ASSERT ends the test at the first failure here, since the sixth request means nothing unless
    // five changes were really counted. The clock stays put, so they all fall into one window.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(h.send("POST", "/api/v1/volume", R"({"db":-30})").status, 200);
    // A step counts against the same allowance as a db value. Stepping down is refused as well,
    // although it can't exceed the cap.
    const HTTPResponse refused = h.send("POST", "/api/v1/volume", R"({"step":"down"})");
    EXPECT_EQ(refused.serialized(),
              "HTTP/1.1 429 Too Many Requests\r\nContent-Type: application/json; charset=utf-8\r\nRetry-After: 1\r\n"
              "Content-Length: 143\r\nConnection: close\r\n\r\n"
              R"({"error":{"code":"rate_limited","message":"Too many volume changes: at most 5 per 1 s. Try again shortly.","retryAfterSeconds":1,"status":429}})");
    // Five successes and one refusal leave five changes, so the refused step never reached the
    // receiver.
    EXPECT_EQ(h.control->changes().size(), 5);

    // Each zone has its own allowance: zone2 still accepts a change at the very moment main is
    // refused.
    EXPECT_EQ(h.send("POST", "/api/v1/volume?zone=zone2", R"({"db":-30})").status, 200);
    // A refused check (failing before the limiter) records nothing.
    h.now += 1.0;
    // The clock has moved on by the full 1 s window, so main starts afresh. -30.25 is off the 0.5
    // dB grid and fails with 400 five times, as many requests as the limit allows.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(h.send("POST", "/api/v1/volume", R"({"db":-30.25})").status, 400);
    // Had the five refusals been counted, this would be the sixth change in the window and get
    // 429.
    EXPECT_EQ(h.send("POST", "/api/v1/volume", R"({"step":"up"})").status, 200);
}

} // namespace
