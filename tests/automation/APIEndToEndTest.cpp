// The running application's local API, end to end: the real tonewick binary, headless, with
// its own settings and data folders, driven by curl — in fixture mode, against a fake receiver
// serving a real receiver's replies (token in a real Secret Service), and read-only.
#include "tests/automation/AppUnderTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/support/Await.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// Any fixed text works here, because SetUp() hands the app this same token through the
// apiMockToken setting and call() sends it back.
constexpr auto kMockToken = "mock-token-5b1e";
// QString::arg() puts the blocked command in place of %1, for example "main/setPower". The
// read-only test compares the whole sentence, so the wording here and in the app must change
// together.
constexpr auto kReadOnlySentence =
    "Tonewick is running read-only (--read-only), so it blocked %1 before it reached the receiver. Nothing was changed.";

// A macro and not a function, because GTEST_SKIP() returns from the function it stands in. It can
// therefore be used only where a plain return is allowed, and a caller of that function has to ask
// IsSkipped() itself.
#define REQUIRE_APP()                                                                   \
    do {                                                                                \
        if (builtProgram(QStringLiteral("tonewick")).isEmpty()) {                       \
            GTEST_SKIP() << "build the tonewick binary first";                          \
        }                                                                               \
    } while (false)

// Each test gets a freshly started app with its own home, so changes made to the fixture receiver
// in one test can't reach the next.
class MockAPITest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT in here keeps the test body from running, so the bodies can use
    // base without checking it.
    void SetUp() override
    {
        REQUIRE_APP();
        base = app.startWithAPI({QStringLiteral("--mock")},
                                {{QStringLiteral("apiMockToken"), QString::fromLatin1(kMockToken)}});
        // The whole address is compared, which also shows that the app listens on the loopback
        // address and on the port picked last. The app's log is printed on failure, since the
        // reason for a failed start is there.
        ASSERT_EQ(base, QStringLiteral("http://127.0.0.1:%1/api/v1").arg(app.apiPort())) << app.log().toStdString();
    }

    // The path starts with a slash and is appended to base as it stands, query included.
    HttpReply call(const char *method, const QString &path, const QByteArray &body = {})
    {
        return curlRequest(QString::fromLatin1(method), base + path, QString::fromLatin1(kMockToken), body);
    }
    // A failed read is recorded with EXPECT, so the test goes on and later comparisons run against
    // whatever the reply held.
    QJsonObject status(const QString &query = {})
    {
        const HttpReply reply = call("GET", QStringLiteral("/status") + query);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return reply.json();
    }

    AppUnderTest app;
    QString base;
};

TEST_F(MockAPITest, EveryEndpointChangesTheFixtureReceiver)
{
    // This goes to curlRequest() directly, because call() would send the right token.
    EXPECT_EQ(curlRequest(QStringLiteral("GET"), base + QStringLiteral("/status"), QStringLiteral("wrong")).status, 401);
    // With no zone in the query, the main zone answers.
    EXPECT_EQ(status().value(QStringLiteral("zone")).toString(), QStringLiteral("main"));

    // The rows run in order and build on each other: -30 and one step up give -29.5, and the
    // refused -10 must leave that -29.5 in place. The value is a QJsonValue so that its type
    // counts too: a mute of "true" as text would not equal true.
    const struct {
        const char *method;
        const char *path;
        const char *body;
        int status;
        const char *key;   // a status key that must then read...
        QJsonValue value;  // ...this value
    } steps[] = {
        {"POST", "/volume", R"({"db":-30})", 200, "volumeDb", -30.0},
        {"POST", "/volume", R"({"step":"up"})", 200, "volumeDb", -29.5},
        {"POST", "/volume", R"({"db":-10})", 422, "volumeDb", -29.5},
        {"POST", "/input", R"({"input":"hdmi 3"})", 200, "input", QStringLiteral("HDMI3")},
        {"POST", "/sound-mode", R"({"soundMode":"2ch stereo"})", 200, "soundMode", QStringLiteral("2ch Stereo")},
        {"POST", "/tone", R"({"bass":1.5,"treble":-1})", 200, "bass", 1.5},
        {"POST", "/subwoofer", R"({"db":2})", 200, "subwoofer", 2.0},
        {"POST", "/mute", R"({"mute":true})", 200, "mute", true},
        {"POST", "/mute", R"({"mute":false})", 200, "mute", false},
        {"POST", "/power", R"({"power":"standby"})", 200, "power", QStringLiteral("standby")},
        {"POST", "/power", R"({"power":"on"})", 200, "power", QStringLiteral("on")},
    };
    // The state is read back by a separate request after each row, refused ones included, so a
    // reply that claims a change without making it fails here.
    for (const auto &step : steps) {
        const HttpReply reply = call(step.method, QString::fromLatin1(step.path), QByteArray(step.body));
        EXPECT_EQ(reply.status, step.status) << step.path << " " << step.body << ": " << reply.body.toStdString();
        EXPECT_EQ(status().value(QString::fromLatin1(step.key)), step.value) << step.path << " " << step.body;
    }
    // The tone row set bass and treble in one request but could check only one key. Reading treble
    // at the end also shows that the later mute and power steps left it alone.
    EXPECT_EQ(status().value(QStringLiteral("treble")).toDouble(), -1.0);

    // The zone query is accepted by the list of inputs as well. Only a non-empty list is asked
    // for, as the names belong to the fixture.
    const HttpReply inputs = call("GET", QStringLiteral("/inputs?zone=zone2"));
    EXPECT_EQ(inputs.status, 200);
    EXPECT_FALSE(inputs.json().value(QStringLiteral("inputs")).toArray().isEmpty());
    const HttpReply playback = call("POST", QStringLiteral("/playback"), R"({"action":"pause"})");
    EXPECT_EQ(playback.status, 200) << playback.body.toStdString();
}

// Every whole example body of the README's table of endpoints works as written against the
// fixture receiver (an example with alternatives or "…" in it is a pattern, not a body).
TEST_F(MockAPITest, TheReadmeExamplesWork)
{
    // The README is read from the source tree, so an edit to its table is tested without a
    // rebuild.
    QFile readme(QStringLiteral(TONEWICK_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // The first capture is the path after /api/v1 and the second is the JSON body. A row that
    // starts with | POST | `/api/v1/volume` | `{"db":-30}` gives "/volume" and {"db":-30}.
    // Multiline mode lets ^ match at the start of each row instead of only at the start of the
    // file. Paths with a second slash don't match.
    const QRegularExpression row(QStringLiteral("^\\| POST \\| `/api/v1(/[a-z-]+)` \\| `(\\{[^`]*\\})`"),
                                 QRegularExpression::MultilineOption);
    int tried = 0;
    for (auto match = row.globalMatch(QString::fromUtf8(readme.readAll())); match.hasNext();) {
        const QRegularExpressionMatch example = match.next();
        const QString body = example.captured(2);
        // Inside a Markdown table a pipe has to be written as backslash and pipe, so that pair
        // marks a body with alternatives. 0x2026 is the "…" character.
        if (body.contains(QStringLiteral("\\|")) || body.contains(QChar(0x2026)))
            continue;
        const HttpReply reply = call("POST", example.captured(1), body.toUtf8());
        EXPECT_EQ(reply.status, 200) << example.captured(1).toStdString() << " " << body.toStdString() << ": "
                                     << reply.body.toStdString();
        ++tried;
    }
    // If the table's layout changes, the pattern matches nothing and the loop passes without a
    // single request. This lower bound turns that into a failure.
    EXPECT_GE(tried, 6) << "the README's table of endpoints was not found";
}

TEST_F(MockAPITest, ScenesAreStoredInTheMockSceneFileAndRun)
{
    // The input and sound mode are given in lower case on purpose: the status further down must
    // show them as "TV" and "Straight".
    const HttpReply saved = call("POST", QStringLiteral("/scenes"),
                                 R"({"name":"Movie","input":"tv","soundMode":"straight","volumeDb":-35})");
    ASSERT_EQ(saved.status, 201) << saved.body.toStdString();
    // Fixture mode keeps its scenes in a file of its own, so trying it out must not create or
    // touch the scenes.json of normal use.
    EXPECT_TRUE(QFile::exists(app.home() + QStringLiteral("/data/Tonewick/scenes-mock.json")));
    EXPECT_FALSE(QFile::exists(app.home() + QStringLiteral("/data/Tonewick/scenes.json")));

    const HttpReply listed = call("GET", QStringLiteral("/scenes"));
    EXPECT_EQ(listed.status, 200);
    EXPECT_EQ(listed.json().value(QStringLiteral("scenes")).toArray().size(), 1);

    // ASSERT here, because the status checks below mean nothing if the scene did not run.
    const HttpReply ran = call("POST", QStringLiteral("/scenes/Movie/run"));
    ASSERT_EQ(ran.status, 200) << ran.body.toStdString();
    EXPECT_EQ(ran.json().value(QStringLiteral("scene")).toString(), QStringLiteral("Movie"));
    const QJsonObject after = status();
    EXPECT_EQ(after.value(QStringLiteral("input")).toString(), QStringLiteral("TV"));
    EXPECT_EQ(after.value(QStringLiteral("soundMode")).toString(), QStringLiteral("Straight"));
    EXPECT_EQ(after.value(QStringLiteral("volumeDb")).toDouble(), -35.0);

    // Running the scene once more shows that the deletion took effect and was not merely
    // acknowledged.
    EXPECT_EQ(call("DELETE", QStringLiteral("/scenes/Movie")).status, 204);
    EXPECT_EQ(call("POST", QStringLiteral("/scenes/Movie/run")).status, 404);
}

// The app against a fake receiver that serves a real receiver's replies; the token lives in
// a real Secret Service on a private session bus.
class RealDataAPITest : public ::testing::Test {
protected:
    // The app gets this as its maxVolumeDB setting, and the tests compare the volumes the receiver
    // saw against it. The expected texts and table rows below contain -30 as well and must follow
    // a change here.
    static constexpr double kCap = -30.0;

    // The folder holds the replies the fake receiver serves; a derived fixture can pass another
    // capture.
    explicit RealDataAPITest(const QString &folder = QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/RX-A4A"))
        : receiver(folder)
    {
    }

    // The order matters. The receiver must listen before its host goes into the settings, the bus
    // needs to run before the Secret Service can join it, and the bus address has to be in the
    // app's environment before launch. This is a method and not SetUp() because the tests pass
    // different arguments.
    void startApp(const QStringList &arguments)
    {
        REQUIRE_APP();
        ASSERT_TRUE(receiver.listen());
        ASSERT_TRUE(bus.start());
        ASSERT_TRUE(bus.startSecretService());
        app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        base = app.startWithAPI(arguments, {{QStringLiteral("receiverHost"), receiver.host()},
                                            {QStringLiteral("maxVolumeDB"), QString::number(kCap)}});
        ASSERT_FALSE(base.isEmpty()) << app.log().toStdString();
        QByteArray complaint;
        // No test code stores a token, so finding one shows that the app put it there. It is
        // looked up after startWithAPI() has reported the API as running.
        token = storedAPIToken(app.environment(), &complaint);
        ASSERT_FALSE(token.isEmpty()) << "no token in the Secret Service: " << complaint.toStdString();
    }

    // The request and the set commands the receiver saw while it ran.
    HttpReply call(const char *method, const QString &path, const QByteArray &body, QStringList *sets)
    {
        // The receiver's list of requests only grows, so its length before the call marks where
        // this call's requests begin.
        const qsizetype before = receiver.requests().size();
        const HttpReply reply = curlRequest(QString::fromLatin1(method), base + path, token, body);
        if (sets) {
            // Cleared first, so a test can pass the same list to several calls and see just the
            // last one's commands.
            sets->clear();
            for (qsizetype i = before; i < receiver.requests().size(); ++i) {
                const RecordedRequest &request = receiver.requests()[i];
                // The part after the first slash decides: "main/setPower" is kept with its query
                // as "main/setPower?power=on", while "main/getStatus" is left out.
                if (request.command().section(QLatin1Char('/'), 1).startsWith(QLatin1String("set")))
                    sets->append(request.command() + QLatin1Char('?') + request.query);
            }
        }
        return reply;
    }

    // The order of these members is needed: bus takes its folder from app.home(), so app must be
    // built first. Destruction runs the other way, which keeps the receiver there until the app
    // has been stopped.
    FakeReceiver receiver;
    AppUnderTest app;
    PrivateSessionBus bus{app.home() + QStringLiteral("/bus")};
    QString base;
    QString token;
};

TEST_F(RealDataAPITest, EachCallSendsItsReceiverCommandAndNeverAboveTheCap)
{
    ASSERT_NO_FATAL_FAILURE(startApp({}));
    // A skip inside startApp() returns only from startApp() and is no fatal failure, so the line
    // above lets it through. Without this check the test would go on with no app running.
    if (IsSkipped())
        return;
    // The rows depend on the order. From -30.5 a step up lands exactly on the cap of -30 and is
    // allowed; the next step would give -29.5, so it is refused and sends nothing. Tone and
    // subwoofer levels are sent in half-dB steps: 1.5 dB becomes 3 and -2 dB becomes -4. An empty
    // last column means that no set command may be sent, as for the two reads.
    const struct {
        const char *method;
        const char *path;
        const char *body;
        int status;
        const char *sent; // the set commands, joined by ';'
    } steps[] = {
        {"POST", "/power", R"({"power":"on"})", 200, "main/setPower?power=on"},
        {"POST", "/volume", R"({"db":-35})", 200, "main/setActualVolume?mode=db&value=-35.0"},
        {"POST", "/volume", R"({"db":-30.5})", 200, "main/setActualVolume?mode=db&value=-30.5"},
        {"POST", "/volume", R"({"step":"up"})", 200, "main/setActualVolume?mode=db&value=-30.0"},
        {"POST", "/volume", R"({"step":"up"})", 422, ""},
        {"POST", "/volume", R"({"db":-20})", 422, ""},
        {"POST", "/mute", R"({"mute":true})", 200, "main/setMute?enable=true"},
        {"POST", "/tone", R"({"bass":1.5})", 200, "main/setToneControl?mode=manual&bass=3"},
        {"POST", "/subwoofer", R"({"db":-2})", 200, "main/setSubwooferVolume?volume=-4"},
        {"POST", "/playback", R"({"action":"next"})", 200, "netusb/setPlayback?playback=next"},
        {"POST", "/power", R"({"power":"standby"})", 200, "main/setPower?power=standby"},
        {"GET", "/status", "", 200, ""},
        {"GET", "/inputs", "", 200, ""},
    };
    for (const auto &step : steps) {
        QStringList sets;
        const HttpReply reply = call(step.method, QString::fromLatin1(step.path), QByteArray(step.body), &sets);
        EXPECT_EQ(reply.status, step.status) << step.path << " " << step.body << ": " << reply.body.toStdString();
        EXPECT_EQ(sets.join(QLatin1Char(';')), QString::fromLatin1(step.sent)) << step.path << " " << step.body;
    }

    // A status read makes the receiver report that zone afresh.
    for (const char *zone : {"main", "zone2"}) {
        // Counting from here makes sure that the getStatus found below was caused by this read and
        // not by an earlier one.
        const qsizetype before = receiver.requests().size();
        const HttpReply reply = call("GET", QStringLiteral("/status?zone=%1").arg(QLatin1String(zone)), {}, nullptr);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        EXPECT_EQ(reply.json().value(QStringLiteral("zone")).toString(), QLatin1String(zone));
        bool fetched = false;
        for (qsizetype i = before; i < receiver.requests().size(); ++i)
            fetched = fetched || receiver.requests()[i].command() == QLatin1String(zone) + QStringLiteral("/getStatus");
        EXPECT_TRUE(fetched) << zone;
    }

    // An input by its display name: the receiver gets one of its own input ids, and the
    // status then shows that name.
    QStringList sets;
    // The names come from the app itself, so the test holds for whatever inputs the capture has.
    // The second one is used below, which is why at least two are required.
    const QStringList names = [&] {
        QStringList out;
        for (const QJsonValue &v : call("GET", QStringLiteral("/inputs"), {}, nullptr).json()[QStringLiteral("inputs")].toArray())
            out << v.toString();
        return out;
    }();
    ASSERT_GE(names.size(), 2);
    const HttpReply switched = call("POST", QStringLiteral("/input"),
                                    QJsonDocument(QJsonObject{{QStringLiteral("input"), names[1]}}).toJson(), &sets);
    EXPECT_EQ(switched.status, 200) << switched.body.toStdString();
    // Exactly one command must be sent. ASSERT also protects front() below from an empty list.
    ASSERT_EQ(sets.size(), 1);
    EXPECT_TRUE(sets.front().startsWith(QStringLiteral("main/setInput?input="))) << sets.front().toStdString();
    EXPECT_EQ(call("GET", QStringLiteral("/status"), {}, nullptr).json()[QStringLiteral("input")].toString(), names[1]);

    // call() clears the list before filling it, so the input command from above is not in the
    // comparison.
    const HttpReply mode = call("POST", QStringLiteral("/sound-mode"), R"({"soundMode":"straight"})", &sets);
    EXPECT_EQ(mode.status, 200) << mode.body.toStdString();
    EXPECT_EQ(sets, QStringList{QStringLiteral("main/setSoundProgram?program=straight")});

    // This looks at every request since the receiver began to listen, not just those of the
    // tables, so a volume sent at start-up or by a step up is held to the cap too. Matching the
    // end of the command covers all zones.
    for (const RecordedRequest &request : receiver.requests()) {
        if (request.command().endsWith(QLatin1String("setActualVolume"))) {
            EXPECT_LE(request.queryValue(QStringLiteral("value")).toDouble(), kCap);
        }
        EXPECT_FALSE(request.command().endsWith(QLatin1String("setVolume")))
            << "raw volume sent to a dB zone: " << request.query.toStdString();
    }
}

// A reply names the level that went to the receiver, not the one asked: a value a hair off
// the 0.5 dB grid passes the grid check, is sent on the grid, and the reply (and a saved
// scene) says so; a value that rounds to zero is 0, never -0.
// The capture that the development guide offers the fake receiver for experiments; empty when
// the guide names none.
QString documentedExperimentCapture()
{
    // The guide is read at run time, so the test follows whichever capture it names now.
    QFile guide(QStringLiteral(TONEWICK_SOURCE_DIR "/docs/development.md"));
    if (!guide.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression command(QStringLiteral("fake_receiver\\.py\\s+--folder\\s+tests/data/realdata/yxc/([\\w-]+)"));
    // Only the first such command in the guide counts. Without a match, captured(1) is an empty
    // string, which the test reports.
    return command.match(QString::fromUtf8(guide.readAll())).captured(1);
}

// The capture is chosen while the fixture is built, before the test body can check it. With no
// name found the folder ends in "yxc/", so the body checks the name before it starts anything.
class DocumentedReceiverAPITest : public RealDataAPITest {
protected:
    DocumentedReceiverAPITest() : RealDataAPITest(QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/") + documentedExperimentCapture()) {}
};

// A developer who follows the guide's experiment gets answers from the API: the capture it names
// serves every request the API makes (the receiver's names among them).
TEST_F(DocumentedReceiverAPITest, TheDocumentedFakeReceiverAnswersTheAPI)
{
    ASSERT_FALSE(documentedExperimentCapture().isEmpty()) << "docs/development.md names no capture for the fake receiver";
    ASSERT_NO_FATAL_FAILURE(startApp({}));
    if (IsSkipped())
        return;
    // The scene has to be stored before the last row can run it. Both volumes lie below the cap of
    // -30 that startApp() sets, so a refusal here can't come from the cap.
    const struct {
        const char *method;
        const char *path;
        const char *body;
    } calls[] = {
        {"GET", "/status", ""},
        {"GET", "/status?zone=zone2", ""},
        {"GET", "/inputs", ""},
        {"GET", "/sound-modes", ""},
        {"POST", "/volume", R"({"db":-40})"},
        {"POST", "/scenes", R"({"name":"Quiet","volumeDb":-45})"},
        {"POST", "/scenes/Quiet/run", ""},
    };
    for (const auto &c : calls) {
        const HttpReply reply = call(c.method, QString::fromLatin1(c.path), QByteArray(c.body), nullptr);
        // Any success will do, since storing a scene answers 201 where the others answer 200.
        EXPECT_LT(reply.status, 300) << c.method << " " << c.path << ": " << reply.status << " " << reply.body.toStdString();
    }
}

TEST_F(RealDataAPITest, RepliesNameTheLevelsThatWereSent)
{
    ASSERT_NO_FATAL_FAILURE(startApp({}));
    if (IsSkipped())
        return;
    // 5e-324 is the smallest double above zero. Rounded to a half-dB step it becomes 0, and its
    // negative would become -0 if the sign were kept. The treble of 1.0000000000001 is sent as 2,
    // two half-dB steps, and reported as 1.
    const struct {
        const char *path;
        const char *body;
        const char *sent; // the set commands, joined by ';'
        const char *key;  // the reply's key...
        double value;     // ...and its value
    } steps[] = {
        {"/volume", R"({"db":-40.0000000000001})", "main/setActualVolume?mode=db&value=-40.0", "volumeDb", -40.0},
        {"/volume", R"({"db":-34.9999999999999})", "main/setActualVolume?mode=db&value=-35.0", "volumeDb", -35.0},
        {"/tone", R"({"bass":5e-324})", "main/setToneControl?mode=manual&bass=0", "bass", 0.0},
        {"/tone", R"({"bass":-5e-324})", "main/setToneControl?mode=manual&bass=0", "bass", 0.0},
        {"/tone", R"({"treble":1.0000000000001})", "main/setToneControl?mode=manual&treble=2", "treble", 1.0},
        {"/subwoofer", R"({"db":-1.9999999999999})", "main/setSubwooferVolume?volume=-4", "subwoofer", -2.0},
    };
    for (const auto &step : steps) {
        QStringList sets;
        const HttpReply reply = call("POST", QString::fromLatin1(step.path), QByteArray(step.body), &sets);
        EXPECT_EQ(reply.status, 200) << step.body << ": " << reply.body.toStdString();
        EXPECT_EQ(sets.join(QLatin1Char(';')), QString::fromLatin1(step.sent)) << step.body;
        const QJsonValue value = reply.json().value(QString::fromLatin1(step.key));
        EXPECT_TRUE(value.isDouble() && value.toDouble() == step.value) << step.body << ": " << reply.body.toStdString();
        // -0.0 == 0.0 is true in C++, so the comparison above can't see a negative zero. Only the
        // text of the reply shows it.
        EXPECT_FALSE(reply.body.contains(":-0,") || reply.body.contains(":-0}")) << reply.body.toStdString();
    }

    // Storing a scene must put its levels on the grid in the same way as the direct calls:
    // 0.9999999999999 becomes 1, and the tiny negative bass becomes 0.
    const HttpReply saved = call("POST", QStringLiteral("/scenes"),
                                 R"({"name":"Near","volumeDb":-40.0000000000001,"bass":-5e-324,"sub":0.9999999999999})",
                                 nullptr);
    ASSERT_EQ(saved.status, 201) << saved.body.toStdString();
    const QJsonObject scene = saved.json();
    EXPECT_EQ(scene.value(QStringLiteral("volumeDb")).toDouble(), -40.0) << saved.body.toStdString();
    EXPECT_EQ(scene.value(QStringLiteral("sub")).toDouble(), 1.0) << saved.body.toStdString();
    // The text is searched again because of the sign of zero. The two forms allow for bass
    // standing in the middle or at the end of the object.
    EXPECT_TRUE(saved.body.contains(R"("bass":0,)") || saved.body.contains(R"("bass":0})")) << saved.body.toStdString();
}

// A receiver that reports an absurd volume (-1e308 dB, beyond its zone's range) does not
// have it shown: its raw step stands in. And a refusal names the very numbers it compared.
TEST_F(RealDataAPITest, AnAbsurdVolumeGivesWayAndRefusalsNameTheNumbersCompared)
{
    ASSERT_NO_FATAL_FAILURE(startApp({}));
    if (IsSkipped())
        return;
    // One value far below the range, one far above it and one that is only slightly too high, so a
    // check for huge numbers alone would not be enough.
    for (const double absurd : {-1e308, 1e308, 16.6}) {
        // Only actual_volume is replaced in the current state. The raw volume next to it stays as
        // captured, and that is what the app has to fall back on.
        QJsonObject status = receiver.state(QStringLiteral("main_getStatus"));
        status.insert(QStringLiteral("actual_volume"), QJsonObject{{QStringLiteral("mode"), QStringLiteral("db")},
                                                                   {QStringLiteral("value"), absurd},
                                                                   {QStringLiteral("unit"), QStringLiteral("dB")}});
        receiver.setState(QStringLiteral("main_getStatus"), status);
        const HttpReply reply = call("GET", QStringLiteral("/status"), {}, nullptr);
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        // Raw 112 means 112 half-dB steps above the minimum of -80.5 dB: -80.5 + 56 = -24.5.
        EXPECT_EQ(reply.json().value(QStringLiteral("volumeDb")).toDouble(), -24.5) << absurd; // raw 112
    }

    // -29.9999999999 must appear with all its digits. Rounded for display, the message would say
    // that -30 is above -30.
    const struct {
        const char *body;
        const char *message;
    } refusals[] = {
        {R"({"db":-29.9999999999})", "Volume -29.9999999999 dB is above the cap of -30 dB."},
        {R"({"db":1e308})", "Volume 1e+308 dB is above the cap of -30 dB."},
        {R"({"db":-1e308})", "Volume must be at least -80.5 dB."},
    };
    for (const auto &refusal : refusals) {
        QStringList sets;
        const HttpReply reply = call("POST", QStringLiteral("/volume"), QByteArray(refusal.body), &sets);
        EXPECT_EQ(reply.json()[QStringLiteral("error")][QStringLiteral("message")].toString(),
                  QString::fromLatin1(refusal.message))
            << reply.body.toStdString();
        // A refused volume must stop in the app, so the receiver may not see a set command at all.
        EXPECT_TRUE(sets.isEmpty()) << refusal.body;
    }
}

TEST_F(RealDataAPITest, ReadOnlyRefusesEveryWriteBeforeTheReceiver)
{
    ASSERT_NO_FATAL_FAILURE(startApp({QStringLiteral("--read-only")}));
    if (IsSkipped())
        return;
    // The last column is the command that the error must name. The zone2 row shows that the zone
    // of the request ends up in that name.
    const struct {
        const char *path;
        const char *body;
        const char *blocked;
    } writes[] = {
        {"/power", R"({"power":"on"})", "main/setPower"},
        {"/volume", R"({"db":-40})", "main/setActualVolume"},
        {"/volume?zone=zone2", R"({"step":"down"})", "zone2/setActualVolume"},
        {"/mute", R"({"mute":true})", "main/setMute"},
        {"/input", R"({"input":"spotify"})", "main/setInput"},
        {"/sound-mode", R"({"soundMode":"straight"})", "main/setSoundProgram"},
        {"/tone", R"({"treble":1})", "main/setToneControl"},
        {"/subwoofer", R"({"db":1})", "main/setSubwooferVolume"},
        {"/playback", R"({"action":"play"})", "netusb/setPlayback"},
    };
    for (const auto &write : writes) {
        const HttpReply reply = call("POST", QString::fromLatin1(write.path), QByteArray(write.body), nullptr);
        EXPECT_EQ(reply.status, 502) << write.path;
        const QJsonObject error = reply.json().value(QStringLiteral("error")).toObject();
        // The code is what tells a blocked write from a receiver that failed, since the HTTP
        // status of 502 is used for both.
        EXPECT_EQ(error.value(QStringLiteral("code")).toString(), QStringLiteral("read_only")) << write.path;
        EXPECT_EQ(error.value(QStringLiteral("message")).toString(),
                  QString::fromLatin1(kReadOnlySentence).arg(QString::fromLatin1(write.blocked)))
            << write.path;
    }

    // Saving a scene writes to the app's own file and sends nothing to the receiver, so it is
    // allowed even in read-only mode.
    const HttpReply saved = call("POST", QStringLiteral("/scenes"), R"({"name":"Late","power":"on"})", nullptr);
    ASSERT_EQ(saved.status, 201) << saved.body.toStdString();
    const HttpReply ran = call("POST", QStringLiteral("/scenes/Late/run"), {}, nullptr);
    EXPECT_EQ(ran.status, 502);
    const QJsonObject error = ran.json().value(QStringLiteral("error")).toObject();
    // A scene reports a blocked step as a receiver_error, unlike the direct calls above. The
    // sentence is therefore looked for inside the message and not compared with the whole of it.
    EXPECT_EQ(error.value(QStringLiteral("code")).toString(), QStringLiteral("receiver_error"));
    EXPECT_TRUE(error.value(QStringLiteral("message"))
                    .toString()
                    .contains(QString::fromLatin1(kReadOnlySentence).arg(QStringLiteral("main/setPower"))))
        << ran.body.toStdString();
    EXPECT_EQ(call("GET", QStringLiteral("/status"), {}, nullptr).status, 200);

    // The replies only say that the writes were blocked; the receiver's own record proves it. It
    // also covers anything the app sent by itself while starting.
    for (const RecordedRequest &request : receiver.requests()) {
        EXPECT_FALSE(request.command().section(QLatin1Char('/'), 1).startsWith(QLatin1String("set")))
            << "the receiver got " << request.command().toStdString();
    }
}

} // namespace
} // namespace tw::test
