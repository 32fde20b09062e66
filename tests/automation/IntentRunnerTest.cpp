// The intent runner over the scripted receiver control: dialogs, volume snapping and cap,
// the receiver's floor, name resolution, the entity lists, and "still starting".
#include "automation/IntentError.h"
#include "automation/IntentRunner.h"
#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/ReceiverControl.h"
#include "tests/fakes/ScriptedReceiverControl.h"
#include "tests/support/Await.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace tw {
namespace {

using test::await;

// The receiver's names as the intents see them; the zone2 listing or the main one can be made
// to fail.
void scriptNames(test::ScriptedReceiverControl &control)
{
    // Spotify is in both zones and Tuner in zone 2 alone. The merge tests need the overlap, and
    // the input test needs a name that the main zone cannot resolve.
    control.inputNames = {{ReceiverAPI::Zone::main, {"TV", "HDMI 1", "Spotify"}},
                          {ReceiverAPI::Zone::zone2, {"Spotify", "Tuner"}}};
    control.soundModeNames = {{ReceiverAPI::Zone::main, {"Straight", "2ch Stereo"}}};
}

void failZone2Inputs(test::ScriptedReceiverControl &control, bool fail)
{
    // Throws a plain std::runtime_error, which describe() does not catch, so a test passes only if
    // the runner deals with it itself. Passing false removes the entry and the listing works
    // again.
    if (fail)
        control.failures["inputs zone2"] = [] { throw std::runtime_error("no zone2"); };
    else
        control.failures.remove("inputs zone2");
}

void failMainInputs(test::ScriptedReceiverControl &control)
{
    // An APIError this time, so that its code and message come out in the text that describe()
    // builds.
    control.failures["inputs main"] = [] {
        throw APIError(502, QStringLiteral("receiver_error"), QStringLiteral("unreachable"));
    };
}

// The targets a runner acts on, held in memory: commands land in the recorder, while the cap and
// the scenes are plain fields that a test may change between calls.
class FakeTargets : public IntentTargets {
public:
    // The recorder is declared further down but is already constructed when this body runs.
    FakeTargets() { scriptNames(recorder); }

    test::ScriptedReceiverControl recorder;
    double cap = -20.0;
    QStringList scenes{QStringLiteral("Movie"), QStringLiteral("Morning news")};

    ReceiverControl &control() override { return recorder; }
    double maxVolumeDb() override { return cap; }
    QCoro::Task<QString> runScene(QString name) override
    {
        // The co_return below makes this a coroutine, so the throw is stored in the task and comes
        // out where the task is awaited, not at the call. The name is taken by value so that it
        // lives in the coroutine's frame.
        if (!scenes.contains(name))
            throw APIError(404, QStringLiteral("scene_not_found"), QStringLiteral("No scene called \"%1\".").arg(name));
        co_return QStringLiteral("Stored ") + name; // the server's spelling, not the caller's
    }
    QCoro::Task<QStringList> sceneNames() override
    {
        QStringList names = scenes;
        co_return names;
    }
};

// Gives each test fresh targets and a runner over them, and turns a task's result or failure into
// one string that can be compared.
class IntentRunnerTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeTargets> targets = std::make_shared<FakeTargets>();
    // The lambda reads the targets member when it is called; the runner gets them as a shared
    // pointer, which may also be null, as the not-ready test shows.
    IntentRunner runner{[this] { return std::static_pointer_cast<IntentTargets>(targets); }};

    // The dialog, or the failure's text prefixed by the error's kind. The failure is caught
    // inside a coroutine: a task that throws would never end QCoro::waitFor's loop.
    template <typename T>
    static QCoro::Task<QString> describe(QCoro::Task<T> task)
    {
        try {
            T value = co_await std::move(task);
            // Lists are joined with "|" so that their order and length show in one string. Any
            // other T has to convert to QString.
            if constexpr (std::is_same_v<T, QStringList>)
                co_return value.join(QLatin1Char('|'));
            else
                co_return value;
        } catch (const IntentError &e) {
            co_return QStringLiteral("IntentError: ") + e.sentence();
        } catch (const APIError &e) {
            co_return e.code + QStringLiteral(": ") + e.message;
        }
    }
    template <typename T>
    static QString outcome(QCoro::Task<T> task)
    {
        // The task is moved into describe(), whose frame then owns it until await() has the text.
        return await(describe(std::move(task)));
    }
};

TEST_F(IntentRunnerTest, VolumeSnapsThenChecksCapAndFloor)
{
    // Ties go away from zero: -40.25 is 80.5 half steps, which rounds to 81 and gives -40.5. The
    // lowest value let through is -80.5, so -80.7 still snaps into range and -80.8 becomes -81.0
    // and fails. The cap is tested before the floor: with a cap of -90, -85 breaks both limits and
    // is reported as above the cap.
    const struct {
        double cap;
        double db;
        const char *outcome;
        const char *sent; // empty: nothing sent
    } cases[] = {
        {-20, -40.26, "Volume -40.5 dB.", "setVolume -40.5 main"},
        {-20, -40.24, "Volume -40.0 dB.", "setVolume -40 main"},
        {-20, -40.25, "Volume -40.5 dB.", "setVolume -40.5 main"},
        {-20, -20.0, "Volume -20.0 dB.", "setVolume -20 main"},
        {-20, -19.8, "Volume -20.0 dB.", "setVolume -20 main"},
        {-20, -19.7, "IntentError: -19.5 dB is above the volume cap of -20.0 dB.", ""},
        {-20, -80.5, "Volume -80.5 dB.", "setVolume -80.5 main"},
        {-20, -80.7, "Volume -80.5 dB.", "setVolume -80.5 main"},
        {-20, -80.8, "IntentError: -81.0 dB is below the receiver's range.", ""},
        {-90, -95.0, "IntentError: -95.0 dB is below the receiver's range.", ""},
        {-90, -85.0, "IntentError: -85.0 dB is above the volume cap of -90.0 dB.", ""},
        {10, 0.1, "Volume 0.0 dB.", "setVolume 0 main"},
        // A value that rounds to zero is zero, in what is sent and in the sentence alike.
        {10, -0.2, "Volume 0.0 dB.", "setVolume 0 main"},
        {10, -0.0, "Volume 0.0 dB.", "setVolume 0 main"},
        {-1, -0.2, "IntentError: 0.0 dB is above the volume cap of -1.0 dB.", ""},
        {-20, -35.5, "Volume -35.5 dB.", "setVolume -35.5 main"},
    };
    for (const auto &c : cases) {
        targets->cap = c.cap;
        // The recorder is shared by all cases, so calls from the previous one must go first.
        targets->recorder.clearCalls();
        EXPECT_EQ(outcome(runner.setVolume(c.db)), QString::fromUtf8(c.outcome)) << c.db;
        // Joining the calls makes a second, unexpected command show up as a mismatch, and an empty
        // string stand for no call.
        EXPECT_EQ(targets->recorder.calls().join(QLatin1Char(';')), QString::fromUtf8(c.sent)) << c.db;
    }
    // A value that is no number is refused as such, whatever the cap; infinities compare as
    // numbers do. Nothing is sent.
    const struct {
        double cap;
        double db;
        const char *outcome;
    } unnumbered[] = {
        {-20, std::nan(""), "IntentError: The volume is not a number of dB."},
        {-20, -std::nan(""), "IntentError: The volume is not a number of dB."},
        {1e308, std::nan(""), "IntentError: The volume is not a number of dB."},
        {-20, std::numeric_limits<double>::infinity(), "IntentError: inf dB is above the volume cap of -20.0 dB."},
        {-20, -std::numeric_limits<double>::infinity(), "IntentError: -inf dB is below the receiver's range."},
    };
    // NaN compares false with both limits, so comparisons alone would not refuse it; it needs a
    // check of its own, even under a cap as high as 1e308.
    for (const auto &c : unnumbered) {
        targets->cap = c.cap;
        targets->recorder.clearCalls();
        EXPECT_EQ(outcome(runner.setVolume(c.db)), QString::fromUtf8(c.outcome)) << c.db;
        EXPECT_TRUE(targets->recorder.calls().isEmpty()) << c.db;
    }
}

// The sentence names the volume that left, written as the failures write their numbers: one
// decimal where that is the very number, never "-0.0".
TEST_F(IntentRunnerTest, VolumeSentenceWritesTheVolumeThatLeftAsFailuresWriteNumbers)
{
    const struct {
        double leaving;
        const char *outcome;
    } cases[] = {
        {-0.0, "Volume 0.0 dB."},
        {-24.75, "Volume -24.75 dB."},
        {-31.0, "Volume -31.0 dB."},
    };
    // With this cap neither the requested -30 nor a leaving value is over the limit, so no case
    // can end in a cap refusal.
    targets->cap = 10;
    for (const auto &c : cases) {
        // The request stays at -30 throughout, so the number in the sentence must come from what
        // the control reports. -24.75 is not on the half dB grid and must not be snapped or
        // shortened to one decimal.
        targets->recorder.volumeLeaving = c.leaving;
        EXPECT_EQ(outcome(runner.setVolume(-30)), QString::fromUtf8(c.outcome)) << c.leaving;
    }
}

TEST_F(IntentRunnerTest, PowerAndMuteDialogs)
{
    EXPECT_EQ(outcome(runner.setPower(PowerOption::standby, ZoneOption::zone2)), QStringLiteral("Done."));
    EXPECT_EQ(outcome(runner.mute(true)), QStringLiteral("Muted."));
    EXPECT_EQ(outcome(runner.mute(false, ZoneOption::zone2)), QStringLiteral("Unmuted."));
    // Comparing the complete list also checks the order, that mute without a zone means the main
    // one, and that these intents make no other recorded call.
    EXPECT_EQ(targets->recorder.calls(),
              QStringList({QStringLiteral("setPower standby zone2"), QStringLiteral("setMute true main"),
                           QStringLiteral("setMute false zone2")}));
}

TEST_F(IntentRunnerTest, InputIsResolvedAmongTheChosenZonesInputsOnly)
{
    EXPECT_EQ(outcome(runner.switchInput(QStringLiteral(" hdmi-1 "))), QStringLiteral("Switched to HDMI 1."));
    // Looks at the last call, the command itself, which carries the receiver's spelling and not
    // the typed " hdmi-1 ".
    EXPECT_EQ(targets->recorder.calls().last(), QStringLiteral("setInput HDMI 1 main"));
    EXPECT_EQ(outcome(runner.switchInput(QStringLiteral("tuner"))),
              QStringLiteral("unknown_name: No input called \u201ctuner\u201d. Try one of: TV, HDMI 1, Spotify."));
    // The same text that failed for the main zone resolves here, because the zone chosen for the
    // command also chooses the list.
    EXPECT_EQ(outcome(runner.switchInput(QStringLiteral("tuner"), ZoneOption::zone2)),
              QStringLiteral("Switched to Tuner."));
}

TEST_F(IntentRunnerTest, SoundModeAlwaysUsesTheMainZone)
{
    EXPECT_EQ(outcome(runner.setSoundMode(QStringLiteral("2CH STEREO"))), QStringLiteral("Sound mode 2ch Stereo."));
    // The listing must come before the command, since the typed text is resolved against it, and
    // both name the main zone.
    EXPECT_EQ(targets->recorder.calls(),
              QStringList({QStringLiteral("soundModes main"), QStringLiteral("setSoundMode 2ch Stereo main")}));
    EXPECT_EQ(outcome(runner.setSoundMode(QStringLiteral("jazz"))),
              QStringLiteral("unknown_name: No sound mode called \u201cjazz\u201d. Try one of: Straight, 2ch Stereo."));
}

TEST_F(IntentRunnerTest, SceneDialogNamesTheSceneTheServerRan)
{
    // The fake returns "Stored Movie" for "Movie", so this fails if the dialog repeats the
    // caller's text.
    EXPECT_EQ(outcome(runner.runScene(QStringLiteral("Movie"))), QStringLiteral("Ran Stored Movie."));
    // The straight quotes are from the target's own message; a name refused by the resolver would
    // read unknown_name with curly quotes.
    EXPECT_EQ(outcome(runner.runScene(QStringLiteral("Party"))),
              QStringLiteral("scene_not_found: No scene called \"Party\"."));
}

TEST_F(IntentRunnerTest, EntityLists)
{
    EXPECT_EQ(outcome(runner.suggestedInputs()), QStringLiteral("TV|HDMI 1|Spotify|Tuner"));
    // Losing zone 2 costs just the names it adds: Tuner goes and the main zone's list still comes
    // back.
    failZone2Inputs(targets->recorder, true);
    EXPECT_EQ(outcome(runner.suggestedInputs()), QStringLiteral("TV|HDMI 1|Spotify"));
    EXPECT_EQ(outcome(runner.inputsMatching(QStringLiteral("hdmi 1"))), QStringLiteral("HDMI 1"));
    // The other way round the error surfaces, even though zone 2 answers again: the main zone's
    // list is required.
    failMainInputs(targets->recorder);
    failZone2Inputs(targets->recorder, false);
    EXPECT_EQ(outcome(runner.suggestedInputs()), QStringLiteral("receiver_error: unreachable"));
    // The main inputs still fail at this point, which must not affect sound modes or scenes.
    EXPECT_EQ(outcome(runner.soundModesMatching(QStringLiteral("stereo"))), QStringLiteral("2ch Stereo"));
    EXPECT_EQ(outcome(runner.suggestedScenes()), QStringLiteral("Movie|Morning news"));
    EXPECT_EQ(outcome(runner.scenesMatching(QStringLiteral("NEWS"))), QStringLiteral("Morning news"));
}

TEST_F(IntentRunnerTest, NotReadyFailsEveryIntentAndList)
{
    // Hides the fixture's runner with one whose provider returns null, the state before the
    // targets exist.
    IntentRunner runner([] { return std::shared_ptr<IntentTargets>(); });
    const QString sentence = QStringLiteral("Tonewick is still starting. Try again in a moment.");
    // Generic because the intents return tasks of different types. The requests would succeed
    // against the fixture's targets, so the missing targets are the one reason for the failure.
    auto expectNotReady = [&](auto task) {
        EXPECT_EQ(IntentRunnerTest::outcome(std::move(task)), QStringLiteral("IntentError: ") + sentence);
    };
    expectNotReady(runner.setPower(PowerOption::on));
    expectNotReady(runner.setVolume(-30));
    expectNotReady(runner.mute(true));
    expectNotReady(runner.switchInput(QStringLiteral("TV")));
    expectNotReady(runner.setSoundMode(QStringLiteral("Straight")));
    expectNotReady(runner.runScene(QStringLiteral("Movie")));
    expectNotReady(runner.suggestedInputs());
    expectNotReady(runner.soundModesMatching(QStringLiteral("x")));
    expectNotReady(runner.suggestedScenes());
}

} // namespace
} // namespace tw
