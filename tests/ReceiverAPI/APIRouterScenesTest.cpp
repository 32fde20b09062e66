/*
 * Exercises saving, reading, deleting and running scenes through the router, with a scripted store
 * and receiver behind it. Tests send requests through the harness, then compare the exact reply
 * with what reached the store or the receiver. Saves go through a table of bodies, each against a
 * fresh harness, while runs are judged by the receiver calls they leave behind. Two tests also
 * call the router's scene object directly, to show that the application path applies the same
 * checks as HTTP. Within one test, requests share the harness and so build on each other's state.
 */
#include "tests/support/QtPrinters.h"
#include "tests/ReceiverAPI/RouterHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace tw;
using tw::test::errorBody;
using tw::test::RouterHarness;

namespace {

// Builds a scene to put straight into the store or hand to the application's save. An empty fill
// has to be skipped, because calling an empty std::function throws.
ReceiverScene scene(const QString &name, const std::function<void(ReceiverScene &)> &fill = {})
{
    ReceiverScene s;
    s.name = name;
    if (fill)
        fill(s);
    return s;
}

// One row of the save table: a POST body with the status and exact reply bytes it must give. The
// name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
struct Save {
    const char *name;
    QByteArray body;
    int status;
    QByteArray reply;
};

void PrintTo(const Save &s, std::ostream *os)
{
    *os << s.name;
}

class APIRouterSceneSave : public testing::TestWithParam<Save> {};

TEST_P(APIRouterSceneSave, ValidatesThenStores)
{
    RouterHarness h;
    // zone3 is no valid zone, yet the rows expecting 201 succeed with it: a save takes its zone
    // from the body and ignores the query.
    const HTTPResponse response = h.send("POST", "/api/v1/scenes?zone=zone3", GetParam().body);
    EXPECT_EQ(response.status, GetParam().status);
    EXPECT_EQ(response.body, GetParam().reply);
    EXPECT_EQ(h.store->scenes.size(), response.status == 201 ? 1 : 0);
    // Saving may read the receiver's lists and volume cap to validate, but must not alter its
    // settings. changes() leaves such reads out, unlike calls().
    EXPECT_TRUE(h.control->changes().isEmpty());
}

// The last letter is an e followed by a combining accent, two code units that count as one
// character: 63 + 1 = 64. A limit measured with QString::size() would see 65 and refuse a name the
// table expects to be accepted.
const QString k64 = QString(63, 'a') + QString::fromUtf8("e\u0301"); // 64 characters, 65 code units

// Rows that break two rules fix which is reported first: lengthBeforeSlash has 69 letters and a
// slash, 70 characters, and gets the length message. Accepted rows reply with the normalized
// scene: the name trimmed, input and sound mode in the receiver's spelling, power and zone in
// lower case, keys in alphabetical order. A zone by itself is no setting, so zoneAlone counts as
// empty. A volume of -10 against the cap of -20 gives 422, where the other refusals here give 400.
INSTANTIATE_TEST_SUITE_P(
    Cases, APIRouterSceneSave,
    testing::Values(
        Save{"powerOnAlone", R"({"name":" Movie ","power":"on"})", 201, R"({"name":"Movie","power":"on"})"},
        Save{"namesAsTheReceiverSpellsThem", R"({"name":"Jazz","input":"hdmi-2","soundMode":"jazzclub","volumeDb":-35})",
             201, R"({"input":"HDMI 2","name":"Jazz","soundMode":"Jazz Club","volumeDb":-35})"},
        Save{"standbyWithZone", R"({"name":"Off","power":"Standby","zone":"ZONE2"})", 201,
             R"({"name":"Off","power":"standby","zone":"zone2"})"},
        Save{"name64Characters", "{\"name\":\"" + k64.toUtf8() + "\",\"bass\":1}", 201,
             "{\"bass\":1,\"name\":\"" + k64.toUtf8() + "\"}"},
        Save{"name65Characters", "{\"name\":\"x" + k64.toUtf8() + "\",\"bass\":1}", 400,
             errorBody(400, "invalid_value", "\"name\" must be 64 characters or fewer.")},
        Save{"lengthBeforeSlash", "{\"name\":\"" + QByteArray(69, 'a') + "/\",\"bass\":1}", 400,
             errorBody(400, "invalid_value", "\"name\" must be 64 characters or fewer.")},
        Save{"slash", R"({"name":"a/b","bass":1})", 400, errorBody(400, "invalid_value", "\"name\" must not contain \"/\".")},
        Save{"nameSpaces", R"({"name":"   ","power":"on"})", 400,
             errorBody(400, "invalid_value", "\"name\" must not be empty.")},
        Save{"nameMissing", R"({"power":"on"})", 400, errorBody(400, "missing_field", "\"name\" is required.")},
        Save{"unknownKey", R"({"name":"x","volume":-30})", 400,
             errorBody(400, "unknown_field",
                       "Unknown field(s): volume. Allowed: bass, input, name, power, soundMode, sub, treble, volumeDb, zone.")},
        Save{"zoneAlone", R"({"name":"x","zone":"zone2"})", 400,
             errorBody(400, "empty_scene", "A scene needs at least one setting.")},
        Save{"zoneUnknown", R"({"name":"x","zone":"zone3","power":"on"})", 400,
             errorBody(400, "invalid_value", "\"zone\" must be one of: main, zone2.")},
        Save{"standbyWithVolume", R"({"name":"x","power":"off","volumeDb":-30})", 400,
             errorBody(400, "invalid_scene", "A scene that puts the receiver in standby can't change other settings.")},
        Save{"volumeAboveCap", R"({"name":"x","volumeDb":-10})", 422,
             errorBody(422, "volume_above_cap", "Volume -10 dB is above the cap of -20 dB.", "\"cap\":-20,")},
        Save{"subOutsideMain", R"({"name":"x","zone":"zone2","sub":1})", 400,
             errorBody(400, "not_supported", "Subwoofer trim is only available in main.")},
        Save{"subOutOfRange", R"({"name":"x","sub":7})", 400,
             errorBody(400, "out_of_range", "\"sub\" must be between -6 and 6 dB.")},
        Save{"trebleOffGrid", R"({"name":"x","treble":0.2})", 400,
             errorBody(400, "invalid_step", "\"treble\" must be a multiple of 0.5 dB.")},
        Save{"unknownInput", R"({"name":"x","zone":"zone2","input":"AV 1"})", 400,
             errorBody(400, "unknown_input", "No input called \"AV 1\" in zone2.", {}, R"(,"validNames":["Tuner","HDMI 1"])")},
        Save{"powerTypeError", R"({"name":"x","power":true})", 400,
             errorBody(400, "invalid_type", "\"power\" must be a string.")}),
    [](const testing::TestParamInfo<Save> &info) { return std::string(info.param.name); });

// A name is shown one per line in lists and handed over D-Bus: control characters, line and
// paragraph separators, bidirectional overrides and isolates, and names with nothing visible
// are refused; joiners, the zero-width non-joiner and soft hyphens beside visible text are not.
TEST(APIRouterScenes, NamesWithControlOrInvisibleCharactersAreRefused)
{
    const QByteArray refused = errorBody(400, "invalid_value", "\"name\" must not contain control or invisible characters.");
    const struct {
        const char *what;
        // Raw literals keep the backslash, so the JSON parser is what turns the escape into the
        // character under test. A plain literal would put a bare control character into the body,
        // which is invalid JSON.
        QByteArray jsonName; // as written inside the JSON string
        // A simple list of banned characters can't satisfy this table: U+200C, U+200D, U+00AD and
        // U+FE0F each occur in both a refused and an accepted name.
        bool accepted;
    } cases[] = {
        {"line feed inside", R"(a\nb)", false},
        {"carriage return inside", R"(a\rb)", false},
        {"tab inside", R"(a\tb)", false},
        {"NUL inside", R"(a\u0000b)", false},
        {"DEL", R"(a\u007fb)", false},
        {"next line (C1)", R"(a\u0085b)", false},
        {"line separator", R"(a\u2028b)", false},
        {"paragraph separator", R"(a\u2029b)", false},
        {"right-to-left override", R"(\u202Egnp.exe)", false},
        {"left-to-right embedding", R"(\u202Aabc)", false},
        {"first strong isolate", R"(a\u2068b\u2069)", false},
        {"right-to-left isolate", R"(\u2067abc)", false},
        {"zero-width space only", R"(\u200B)", false},
        {"zero-width joiner only", R"(\u200D)", false},
        {"zero-width non-joiner only", R"(\u200C)", false},
        {"soft hyphen only", R"(\u00AD)", false},
        {"word joiner and variation selector only", R"(\u2060\uFE0F)", false},
        {"Hangul filler only", R"(\u3164)", false},
        {"family emoji with joiners", R"(\uD83D\uDC68\u200D\uD83D\uDC69\u200D\uD83D\uDC67)", true},
        {"heart with variation selector", R"(\u2764\uFE0F)", true},
        {"zero-width non-joiner inside a word", R"(Auf\u200Clage)", true},
        {"soft hyphen inside a word", R"(Wohn\u00ADzimmer)", true},
        {"accents and right-to-left letters", R"(Caf\u00e9 \u05E9\u05DC\u05D5\u05DD)", true},
        {"no-break space inside", R"(Movie\u00A0Night)", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RouterHarness h;
        // The power setting makes the scene otherwise valid, so a refusal can come only from the
        // name.
        const HTTPResponse response = h.send("POST", "/api/v1/scenes", R"({"name":")" + c.jsonName + R"(","power":"on"})");
        if (c.accepted) {
            EXPECT_EQ(response.status, 201) << response.body.constData();
            EXPECT_EQ(h.store->scenes.size(), 1);
        } else {
            EXPECT_EQ(response.status, 400);
            EXPECT_EQ(response.body, refused);
            EXPECT_TRUE(h.store->scenes.isEmpty());
        }
    }
    // The length and "/" rules come first, as before.
    RouterHarness h;
    EXPECT_EQ(h.send("POST", "/api/v1/scenes", R"({"name":"a/\n","power":"on"})").body,
              errorBody(400, "invalid_value", "\"name\" must not contain \"/\"."));
    // The application's own save refuses the same names.
    try {
        // This literal is not raw, so the name holds a real line feed, and save() is called with
        // no HTTP or JSON in between. The refusal arrives as an exception from awaitOrThrow.
        tw::test::awaitOrThrow(h.router.scenes().save(scene("a\nb", [](auto &s) { s.power = ReceiverAPI::PowerState::on; })));
        ADD_FAILURE() << "saved";
    } catch (const APIError &error) {
        EXPECT_EQ(error.code, "invalid_value");
    }
    EXPECT_TRUE(h.store->scenes.isEmpty());
}

TEST(APIRouterScenes, SavingTheSameNameTwiceReplaces)
{
    RouterHarness h;
    const HTTPResponse first = h.send("POST", "/api/v1/scenes", R"({"name":"Movie","power":"on"})");
    EXPECT_EQ(first.status, 201);
    const HTTPResponse second = h.send("POST", "/api/v1/scenes", R"({"name":"movie","volumeDb":-30})");
    EXPECT_EQ(second.status, 200);
    // Names that differ only in case are the same scene, hence 200 and not 201. The power setting
    // is gone because the new scene replaces the old one whole, spelling included, and isn't
    // merged into it.
    EXPECT_EQ(second.body, R"({"name":"movie","volumeDb":-30})");
    EXPECT_EQ(h.send("GET", "/api/v1/scenes").body, R"({"scenes":[{"name":"movie","volumeDb":-30}]})");
    EXPECT_EQ(h.send("GET", "/api/v1/scenes/MOVIE").body, R"({"name":"movie","volumeDb":-30})");
}

TEST(APIRouterScenes, DeleteAnswersNoContentThenNotFound)
{
    RouterHarness h;
    h.store->scenes.append(scene("Movie Night", [](auto &s) { s.power = ReceiverAPI::PowerState::on; }));
    // Comparing the whole response also proves that a 204 carries no Content-Type. The %20 must be
    // decoded to match the stored name.
    EXPECT_EQ(h.send("DELETE", "/api/v1/scenes/Movie%20Night").serialized(),
              "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    const HTTPResponse again = h.send("DELETE", "/api/v1/scenes/Movie%20Night");
    EXPECT_EQ(again.status, 404);
    EXPECT_EQ(again.body, errorBody(404, "scene_not_found", "No scene called \"Movie Night\"."));
    EXPECT_EQ(h.send("GET", "/api/v1/scenes/Nope").body, errorBody(404, "scene_not_found", "No scene called \"Nope\"."));
    EXPECT_EQ(h.send("POST", "/api/v1/scenes/Nope/run").body,
              errorBody(404, "scene_not_found", "No scene called \"Nope\"."));
}

TEST(APIRouterScenes, StoreFailuresBecomeSceneStoreErrors)
{
    RouterHarness h;
    h.store->failure = "The file is not valid JSON.";
    const QByteArray expected =
        errorBody(500, "scene_store_error", "Couldn't read or write scenes: The file is not valid JSON.");
    EXPECT_EQ(h.send("GET", "/api/v1/scenes").body, expected);
    EXPECT_EQ(h.send("GET", "/api/v1/scenes/x").body, expected);
    EXPECT_EQ(h.send("DELETE", "/api/v1/scenes/x").body, expected);
    EXPECT_EQ(h.send("POST", "/api/v1/scenes/x/run").body, expected);
    EXPECT_EQ(h.send("POST", "/api/v1/scenes", R"({"name":"x","power":"on"})").body, expected);
    // A receiver failure during validation stays a receiver failure.
    h.store->failure.reset();
    // Matching an input name needs the receiver's list, so this save calls inputs while
    // validating. The exception must surface as 502 and not as the store's 500.
    h.control->failures["inputs"] = [] { throw std::runtime_error("timed out"); };
    EXPECT_EQ(h.send("POST", "/api/v1/scenes", R"({"name":"x","input":"AV 1"})").body,
              errorBody(502, "receiver_error", "The receiver call failed: timed out"));
}

// Values are positional: name, power, zone, input, soundMode, volumeDb, bass, treble, sub. Moving
// a field in ReceiverScene would shift them. Input and sound mode are spelt loosely so that a run
// has to match them to the receiver's names.
ReceiverScene fullScene()
{
    return ReceiverScene{"Movie", ReceiverAPI::PowerState::on, std::nullopt, "hdmi 1", "7ch stereo", -30, 1, std::nullopt, -2};
}

TEST(APIRouterScenes, RunAppliesEveryStepInOrder)
{
    RouterHarness h;
    h.store->scenes.append(fullScene());
    const HTTPResponse response = h.send("POST", "/api/v1/scenes/movie/run", "ignored body");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body,
              R"({"applied":["power","input","soundMode","volumeDb","tone","sub"],"scene":"Movie","zone":"main"})");
    // The three reads come first, so names and volume are checked before anything is changed. Bass
    // and treble form a single tone step, with - for the unset treble. Neither scene nor request
    // names a zone, so main is used.
    EXPECT_EQ(h.control->calls(),
              QStringList({"inputs main", "soundModes main", "volumeCapDb main", "setPower on main",
                           "setInput HDMI 1 main", "setSoundMode 7ch Stereo main", "setVolume -30 main",
                           "setTone 1 - main", "setSubwoofer -2 main"}));
}

TEST(APIRouterScenes, RunZoneAndRefusalsBeforeAnyStep)
{
    RouterHarness h;
    // Sub has no zone of its own, so the query decides; Two carries zone2, which wins over the
    // query.
    h.store->scenes = {
        scene("Sub", [](auto &s) { s.sub = 1; }),
        scene("Two",
              [](auto &s) {
                  s.power = ReceiverAPI::PowerState::standby;
                  s.zone = ReceiverAPI::Zone::zone2;
              }),
        fullScene(),
    };
    EXPECT_EQ(h.send("POST", "/api/v1/scenes/Sub/run?zone=zone2").body,
              errorBody(400, "not_supported", "Subwoofer trim is only available in main."));
    EXPECT_EQ(h.send("POST", "/api/v1/scenes/Two/run?zone=main").body,
              R"({"applied":["power"],"scene":"Two","zone":"zone2"})");
    // A bad zone in the query is refused even though the scene's own zone would have been used.
    EXPECT_EQ(h.send("POST", "/api/v1/scenes/Two/run?zone=bad").status, 400);

    h.control->capDb = -40; // lowered since the scene was saved
    // A volume of -30 fits the usual cap of -20 but lies above -40. Power would be the first step,
    // and its absence from the changes below shows that the cap is checked before it.
    EXPECT_EQ(h.send("POST", "/api/v1/scenes/Movie/run").body,
              errorBody(422, "volume_above_cap", "Volume -30 dB is above the cap of -40 dB.", "\"cap\":-40,"));
    EXPECT_EQ(h.control->changes(), QStringList({"setPower standby zone2"}));
}

TEST(APIRouterScenes, RunCountsOneVolumeChange)
{
    RouterHarness h;
    h.store->scenes.append(fullScene());
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(h.send("POST", "/api/v1/scenes/Movie/run").status, 200);
    const HTTPResponse refused = h.send("POST", "/api/v1/scenes/Movie/run");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.headerValue("Retry-After"), "1");
    // The clock stands still, so all six runs fall into one limiter window. Were the limit checked
    // only at the volume step, power would have been set a sixth time.
    EXPECT_EQ(h.control->changes().count("setPower on main"), 5);
}

TEST(APIRouterScenes, FailedStepStopsTheRun)
{
    RouterHarness h;
    h.store->scenes.append(fullScene());
    h.control->failures["setInput"] = [] { throw std::runtime_error("input gone"); };
    EXPECT_EQ(h.send("POST", "/api/v1/scenes/Movie/run").body,
              errorBody(502, "receiver_error", "Scene \"Movie\" stopped at input (already applied: power): input gone"));
    // The failed call is recorded too. Nothing follows it: later steps are dropped, and the power
    // already switched on is not undone.
    EXPECT_EQ(h.control->changes(), QStringList({"setPower on main", "setInput HDMI 1 main"}));

    h.control->failures.clear();
    // Inside a run even an APIError loses its own status and code: 503 becomes 502, with a message
    // naming the step that stopped and what was applied.
    h.control->failures["setPower"] = [] { throw APIError(503, "not_connected", "No receiver."); };
    EXPECT_EQ(h.send("POST", "/api/v1/scenes/Movie/run").body,
              errorBody(502, "receiver_error", "Scene \"Movie\" stopped at power (already applied: nothing): No receiver."));
}

TEST(APIRouterScenes, ApplicationSaveAndRunUseTheSameChecks)
{
    RouterHarness h;
    const SavedScene saved = tw::test::awaitOrThrow(
        h.router.scenes().save(scene("Late", [](auto &s) { s.input = "av1"; })));
    EXPECT_TRUE(saved.created);
    EXPECT_EQ(saved.scene.input, "AV 1");
    // The zone stays unset and is not filled in with main, so the caller of run() still chooses
    // it.
    EXPECT_EQ(saved.scene.zone, std::nullopt);

    const SceneRunResult result = tw::test::awaitOrThrow(h.router.scenes().run("late", ReceiverAPI::Zone::main));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(result, (SceneRunResult{"Late", ReceiverAPI::Zone::main, {"input"}}));
    // The scripted zone2 has only Tuner and HDMI 1, so the AV 1 that passed for main is refused
    // there.
    EXPECT_THROW(tw::test::awaitOrThrow(h.router.scenes().run("late", ReceiverAPI::Zone::zone2)), APIError);
}

} // namespace
