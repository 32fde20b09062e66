// The receiver control adapter over a scripted receiver: status fields, volume forms and the
// cap at send time, names, tone and subwoofer steps, playback, read-only refusals, metadata
// loading, and the hop to the main thread and back.
#include "automation/ReceiverControlAdapter.h"
#include "ReceiverAPI/APIError.h"
#include "receiver/TransportError.h"
#include "receiver/YXCError.h"
#include "store/MockReceiver.h"
#include "tests/support/QtPrinters.h"
#include "tests/automation/StoreFixture.h"
#include "tests/support/Await.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace tw {
namespace {

using test::await;

// Drives a ReceiverControlAdapter, through the store of a StoreFixture, down to a scripted
// transport that answers reads from canned JSON and records the writes it accepts. A test calls an
// operation, waits for its coroutine, then compares the result, the error text or the last
// recorded command. The first operation loads features and names and later ones reuse them, so
// features must be changed before the first call, and tests that check reads clear the record
// first. Raw volumes sit on a grid from the features: minimum plus raw times step.
constexpr auto kFeatures = R"({"response_code":0,
 "system":{"func_list":[],"input_list":[{"id":"hdmi1","play_info_type":"none"},{"id":"spotify","play_info_type":"netusb"},{"id":"tuner","play_info_type":"tuner"}]},
 "zone":[{"id":"main","func_list":["power","volume","mute","tone_control","subwoofer_volume","sound_program"],
          "input_list":["hdmi1","spotify","tuner"],"sound_program_list":["straight","7ch_stereo"],
          "tone_control_mode_list":["manual","auto"],
          "range_step":[{"id":"volume","min":0,"max":161,"step":1},{"id":"actual_volume_db","min":-80.5,"max":16.5,"step":0.5}]},
         {"id":"zone2","func_list":["power","volume","mute","actual_volume"],"input_list":["hdmi1","spotify"],
          "tone_control_mode_list":["auto"],
          "range_step":[{"id":"volume","min":0,"max":161,"step":1},{"id":"actual_volume_db","min":-80.5,"max":16.5,"step":1.0}]}]})";
// Callers use these display names and the adapter translates them to ids: a request for "Blu-ray"
// goes out as hdmi1.
constexpr auto kNames = R"({"response_code":0,"zone_list":[{"id":"main","text":"Den"}],
 "input_list":[{"id":"hdmi1","text":"Blu-ray"},{"id":"spotify","text":"Spotify"},{"id":"tuner","text":"Tuner"}],
 "sound_program_list":[{"id":"straight","text":"Straight"},{"id":"7ch_stereo","text":"7ch Stereo"}]})";
// Tone and subwoofer values count half decibels, so bass -3 means -1.5 dB. There is no dB volume
// here, so the level has to come from the raw 121.
constexpr auto kMainStatus = R"({"response_code":0,"power":"on","volume":121,"mute":false,"input":"hdmi1",
 "sound_program":"7ch_stereo","tone_control":{"mode":"manual","bass":-3,"treble":2},"subwoofer_volume":-3})";
// Read when the zone's input has play_info_type "netusb", as spotify has; hdmi1 has "none" and
// leaves it alone.
constexpr auto kPlayInfo = R"({"response_code":0,"input":"spotify","playback":"play","artist":"A","album":"B","track":"C"})";

// A receiver that answers from per-path replies, records what it is asked, and refuses
// writes when read-only, as the real client does.
class ScriptedTransport : public ReceiverTransport {
public:
    // Keyed by path without the query. A test overwrites an entry to change what the next read
    // returns, or removes it to make that read fail.
    QHash<QString, QByteArray> replies{{QStringLiteral("system/getFeatures"), kFeatures},
                                       {QStringLiteral("system/getNameText"), kNames},
                                       {QStringLiteral("main/getStatus"), kMainStatus},
                                       {QStringLiteral("netusb/getPlayInfo"), kPlayInfo}};
    // Includes reads that then failed, since the path is noted before the failure check.
    QStringList fetched;
    // Holds just the commands that passed both checks in send(), so an empty list means no write
    // got through.
    QList<YXCCommand> sent;
    bool readOnly = false;
    QSet<QString> failing; // paths that fail with a transport error
    // Atomic because a call on the wrong thread would set it while the test's thread may be
    // reading. Nothing resets it, so a single stray call is enough to show.
    std::atomic<bool> offMainThread{false};

    bool isReadOnly() const override { return readOnly; }
    // Being a coroutine, it delivers its exceptions to whoever awaits the task. The command is
    // taken by value so that it lives in the coroutine's frame.
    QCoro::Task<QByteArray> fetchData(YXCCommand command) override
    {
        noteThread();
        const QString path = command.path();
        fetched << path;
        if (failing.contains(path) || !replies.contains(path))
            throw TransportError(TransportError::Kind::cannotConnect, QStringLiteral("No answer from the receiver."));
        QByteArray body = replies.value(path);
        co_return body;
    }
    QCoro::Task<void> send(YXCCommand command) override
    {
        noteThread();
        // Tested before the scripted failures, so a blocked write reports read-only even when its
        // path is also set to fail. Reads pass.
        if (readOnly && command.isWrite())
            throw YXCError::readOnlyBlocked(command.path());
        if (failing.contains(command.path()))
            throw TransportError(TransportError::Kind::cannotConnect, QStringLiteral("No answer from the receiver."));
        sent << command;
        co_return;
    }
    // Completes at once and pushes nothing: a changed reply has no effect until something fetches
    // that path again.
    QCoro::Task<void> subscribe(quint16) override { co_return; }
    QCoro::Task<std::optional<QImage>> albumArt(QString) override { co_return std::nullopt; }

private:
    void noteThread()
    {
        // The main thread is the one the application object lives in, so that object must exist
        // before any call.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread = true;
    }
};

class AdapterTest : public ::testing::Test {
protected:
    // These three members are built in this order and destroyed in reverse: the fixture needs the
    // transport, and the adapter refers to the fixture's store. The shared pointer lets a test go
    // on changing replies and reading records while the store uses the same transport.
    std::shared_ptr<ScriptedTransport> receiver = std::make_shared<ScriptedTransport>();
    test::StoreFixture fixture{receiver};
    ReceiverControlAdapter adapter{*fixture.store};

    // Runs an operation; the API error's code and message, or "ok".
    template <typename T>
    static QCoro::Task<QString> describe(QCoro::Task<T> task)
    {
        try {
            // An exception from the operation is thrown again here; a returned value is dropped,
            // so success reads "ok" whatever the type.
            co_await std::move(task);
            co_return QStringLiteral("ok");
        } catch (const APIError &e) {
            // Gives, for example, "400 unknown_input: No input called ...", so one string
            // comparison covers status, code and message.
            co_return QString::number(e.status) + QLatin1Char(' ') + e.code + QStringLiteral(": ") + e.message;
        } catch (const std::exception &e) {
            // The prefix marks errors that are not API errors, such as a TransportError that came
            // through the adapter unchanged.
            co_return QStringLiteral("other: ") + QString::fromUtf8(e.what());
        }
    }
    template <typename T>
    static QString outcome(QCoro::Task<T> task) { return await(describe(std::move(task))); }
    // Drops the status but lets an exception through, for tests that care only whether the read
    // worked.
    static QCoro::Task<void> statusOnly(QCoro::Task<ReceiverStatus> task) { co_await std::move(task); }

    // The last accepted command as path?key=value&key=value, in the order of its items, or an
    // empty string when nothing was sent. Refused cases in the tables below expect that empty
    // string.
    QString lastSent() const
    {
        if (receiver->sent.isEmpty())
            return {};
        const YXCCommand &command = receiver->sent.last();
        QStringList items;
        for (const auto &item : command.queryItems())
            items << item.first + QLatin1Char('=') + item.second;
        return command.path() + QLatin1Char('?') + items.join(QLatin1Char('&'));
    }
};

TEST_F(AdapterTest, StatusReadsTheStoreAfterLoadingAndRefreshing)
{
    const ReceiverStatus status = await(adapter.status(ReceiverAPI::Zone::main));
    // Features and names come before the status, which needs them: the grid turns raw 121 into dB
    // and the names turn ids into titles.
    EXPECT_EQ(receiver->fetched.mid(0, 3), QStringList({QStringLiteral("system/getFeatures"), QStringLiteral("system/getNameText"),
                                                        QStringLiteral("main/getStatus")}));
    EXPECT_EQ(status.power, ReceiverAPI::PowerState::on);
    EXPECT_EQ(status.volumeDb, -20.0); // raw 121 on the -80.5 / 0.5 grid
    EXPECT_FALSE(status.mute);
    // hdmi1 is first in main's input list, so its display name is expected, not its id.
    EXPECT_EQ(status.input, await(adapter.inputs(ReceiverAPI::Zone::main)).value(0));
    EXPECT_EQ(status.soundMode, QStringLiteral("7ch Stereo"));
    EXPECT_EQ(status.bass, -1.5);
    EXPECT_EQ(status.treble, 1.0);
    EXPECT_EQ(status.subwoofer, -1.5);
    EXPECT_FALSE(status.nowPlaying.has_value());
    EXPECT_FALSE(receiver->fetched.contains(QStringLiteral("netusb/getPlayInfo")));

    // Loaded once: a second status only refreshes.
    receiver->fetched.clear();
    await(adapter.status(ReceiverAPI::Zone::main));
    EXPECT_EQ(receiver->fetched, QStringList{QStringLiteral("main/getStatus")});
}

TEST_F(AdapterTest, StatusFieldsFromSparseReplies)
{
    // Each row is a whole reply for zone 2 and the fields it must produce, "-" standing for one
    // left out. An input without a known name shows its input_text, "AV 9", or failing that its
    // id, "av9". Zone 2's features list neither a sound program nor a subwoofer volume, so both
    // stay out even when the reply carries them.
    const struct {
        const char *zone2Status;
        const char *expectation;
    } cases[] = {
        {R"({"response_code":0,"power":"standby"})", "standby 0 mute=0 input= sound=- sub=-"},
        {R"({"response_code":0,"power":"on","mute":true,"input":"av9","input_text":"AV 9","volume":0})",
         "on -80.5 mute=1 input=AV 9 sound=- sub=-"},
        {R"({"response_code":0,"power":"on","input":"av9","sound_program":"straight","subwoofer_volume":4,
             "actual_volume":{"mode":"db","value":-33.5,"unit":"dB"}})",
         "on -33.5 mute=0 input=av9 sound=- sub=-"},
        // A dB volume outside the zone's range (-80.5 to 16.5) is not believed: the raw step
        // stands in (zone 2's grid: -80.5 + raw x 1 dB), or 0 without one. The bounds
        // themselves are believed.
        {R"({"response_code":0,"power":"on","volume":0,"actual_volume":{"mode":"db","value":-1e308,"unit":"dB"}})",
         "on -80.5 mute=0 input= sound=- sub=-"},
        {R"({"response_code":0,"power":"on","actual_volume":{"mode":"db","value":1e308,"unit":"dB"}})",
         "on 0 mute=0 input= sound=- sub=-"},
        {R"({"response_code":0,"power":"on","volume":1,"actual_volume":{"mode":"db","value":17,"unit":"dB"}})",
         "on -79.5 mute=0 input= sound=- sub=-"},
        {R"({"response_code":0,"power":"on","volume":1,"actual_volume":{"mode":"db","value":-81,"unit":"dB"}})",
         "on -79.5 mute=0 input= sound=- sub=-"},
        {R"({"response_code":0,"power":"on","volume":1,"actual_volume":{"mode":"db","value":16.5,"unit":"dB"}})",
         "on 16.5 mute=0 input= sound=- sub=-"},
        {R"({"response_code":0,"power":"on","volume":1,"actual_volume":{"mode":"db","value":-80.5,"unit":"dB"}})",
         "on -80.5 mute=0 input= sound=- sub=-"},
        {R"({"response_code":0,"power":"standby","input":"spotify"})", "standby 0 mute=0 input=Spotify sound=- sub=-"},
    };
    // The last row's reply, standby with spotify as input, stays in place after the loop, and the
    // play info check below relies on it.
    for (const auto &c : cases) {
        receiver->replies.insert(QStringLiteral("zone2/getStatus"), c.zone2Status);
        ReceiverStatus status = await(adapter.status(ReceiverAPI::Zone::zone2));
        // the volume grid of zone 2 reads raw 0 as -80.5; without a raw volume it reports 0
        const QString text = QStringLiteral("%1 %2 mute=%3 input=%4 sound=%5 sub=%6")
                                 .arg(status.power == ReceiverAPI::PowerState::on ? QStringLiteral("on") : QStringLiteral("standby"))
                                 .arg(status.volumeDb)
                                 .arg(int(status.mute))
                                 .arg(status.input, status.soundMode.value_or(QStringLiteral("-")),
                                      status.subwoofer ? QString::number(*status.subwoofer) : QStringLiteral("-"));
        EXPECT_EQ(text, QString::fromLatin1(c.expectation)) << c.zone2Status;
    }
    // Spotify plays through the network source: its play info is fetched.
    const ReceiverStatus playing = await(adapter.status(ReceiverAPI::Zone::zone2));
    // The zone is in standby in that reply, yet its play info is still reported. The assertion
    // guards the access to the optional.
    ASSERT_TRUE(playing.nowPlaying.has_value());
    EXPECT_EQ(playing.nowPlaying->track, QStringLiteral("C"));

    // Without a reply the read throws, and the status fails instead of returning the values known
    // from before.
    receiver->replies.remove(QStringLiteral("zone2/getStatus"));
    EXPECT_EQ(outcome(statusOnly(adapter.status(ReceiverAPI::Zone::zone2))),
              QStringLiteral("other: No answer from the receiver."));
}

TEST_F(AdapterTest, VolumeTakesTheZonesFormAndTheCapAtSendTime)
{
    fixture.settings->setMaxVolumeDB(-20.0);
    // Main takes raw steps: -30.0 is (-30 + 80.5) / 0.5 = 101, -30.25 gives 100.5 and rounds to
    // 101, and -95 is held at 0. A cap between steps rounds down, since the nearest step could
    // exceed it: -20.2 is step 120.6, so 120, or -20.5 dB. Zone 2 lists actual_volume and so takes
    // dB; on its 1 dB grid a cap of -25 becomes -25.5.
    const struct {
        ReceiverAPI::Zone zone;
        double db;
        double cap;
        const char *sent;
    } cases[] = {
        {ReceiverAPI::Zone::main, -30.0, -20.0, "main/setVolume?volume=101"},
        {ReceiverAPI::Zone::main, -30.25, -20.0, "main/setVolume?volume=101"},
        {ReceiverAPI::Zone::main, -95.0, -20.0, "main/setVolume?volume=0"},
        {ReceiverAPI::Zone::main, -10.0, -20.0, "main/setVolume?volume=121"},
        {ReceiverAPI::Zone::main, -10.0, -20.2, "main/setVolume?volume=120"},
        {ReceiverAPI::Zone::zone2, -30.0, -20.0, "zone2/setActualVolume?mode=db&value=-30.0"},
        {ReceiverAPI::Zone::zone2, -10.0, -25.0, "zone2/setActualVolume?mode=db&value=-25.5"}, // cap on the 1 dB grid
    };
    for (const auto &c : cases) {
        // Changed between calls on the same adapter, so a cap remembered from an earlier call
        // would fail the next row.
        fixture.settings->setMaxVolumeDB(c.cap);
        EXPECT_EQ(outcome(adapter.setVolume(c.db, c.zone)), QStringLiteral("ok"));
        EXPECT_EQ(lastSent(), QString::fromLatin1(c.sent)) << c.db << " cap " << c.cap;
    }
    // Reports the cap as set, not the -25.5 it becomes on zone 2's grid when a volume is sent.
    EXPECT_EQ(await(adapter.volumeCapDb(ReceiverAPI::Zone::zone2)), -25.0);
    // One step for the adapter as a whole; it takes no zone, although zone 2's own grid moves by 1
    // dB.
    EXPECT_EQ(adapter.volumeStepDb(), 0.5);
}

TEST_F(AdapterTest, StepVolumeUsesTheZonesGridStep)
{
    // High enough that the cap alters neither step below.
    fixture.settings->setMaxVolumeDB(0.0);
    receiver->replies.insert(QStringLiteral("zone2/getStatus"),
                             R"({"response_code":0,"power":"on","actual_volume":{"mode":"db","value":-40.0,"unit":"dB"}})");
    // Zone 2's grid step is 1.0, so up from -40.0 gives -39.0.
    EXPECT_EQ(outcome(adapter.stepVolume(VolumeStepDirection::up, ReceiverAPI::Zone::zone2)), QStringLiteral("ok"));
    EXPECT_EQ(lastSent(), QStringLiteral("zone2/setActualVolume?mode=db&value=-39.0"));
    EXPECT_EQ(outcome(adapter.stepVolume(VolumeStepDirection::down, ReceiverAPI::Zone::main)), QStringLiteral("ok"));
    EXPECT_EQ(lastSent(), QStringLiteral("main/setVolume?volume=120")); // -20.0 - 0.5
}

TEST_F(AdapterTest, CommandsAndTheirRefusals)
{
    // Names must match exactly, case included, and be offered in that zone: zone 2 has no sound
    // program list, so "Straight" is unknown there. Tone and subwoofer go out in half decibels,
    // ties away from zero: 1.25 is 2.5, so 3; -2.25 is -4.5, so -5. Only the tone part that was
    // given is sent, with mode=manual in front for main, which lists that mode, but not for zone
    // 2, which lists just auto.
    const struct {
        std::function<QCoro::Task<void>(ReceiverControlAdapter &)> call;
        const char *outcome;
        const char *sent;
    } cases[] = {
        {[](auto &a) { return a.setPower(ReceiverAPI::PowerState::standby, ReceiverAPI::Zone::zone2); }, "ok",
         "zone2/setPower?power=standby"},
        {[](auto &a) { return a.setMute(true, ReceiverAPI::Zone::main); }, "ok", "main/setMute?enable=true"},
        {[](auto &a) { return a.setInput(QStringLiteral("Blu-ray"), ReceiverAPI::Zone::main); }, "ok",
         "main/setInput?input=hdmi1"},
        {[](auto &a) { return a.setInput(QStringLiteral("blu-ray"), ReceiverAPI::Zone::main); },
         "400 unknown_input: No input called \"blu-ray\" in main.", ""},
        {[](auto &a) { return a.setSoundMode(QStringLiteral("Straight"), ReceiverAPI::Zone::main); }, "ok",
         "main/setSoundProgram?program=straight"},
        {[](auto &a) { return a.setSoundMode(QStringLiteral("Straight"), ReceiverAPI::Zone::zone2); },
         "400 unknown_sound_mode: No sound mode called \"Straight\" in zone2.", ""},
        {[](auto &a) { return a.setTone(1.25, std::nullopt, ReceiverAPI::Zone::main); }, "ok",
         "main/setToneControl?mode=manual&bass=3"},
        {[](auto &a) { return a.setTone(std::nullopt, -1.0, ReceiverAPI::Zone::zone2); }, "ok",
         "zone2/setToneControl?treble=-2"},
        {[](auto &a) { return a.setSubwoofer(-2.25, ReceiverAPI::Zone::main); }, "ok",
         "main/setSubwooferVolume?volume=-5"},
        {[](auto &a) { return a.setSubwoofer(std::nan(""), ReceiverAPI::Zone::main); },
         "400 invalid_value: The value must be a finite number of dB within the receiver's range.", ""},
        {[](auto &a) { return a.playback(ReceiverAPI::PlaybackAction::next, ReceiverAPI::Zone::zone2); }, "ok",
         "netusb/setPlayback?playback=next"},
    };
    int index = 0;
    // Zone 2 has no scripted status here, so a refresh of it fails after the send; its commands
    // must still report "ok".
    for (const auto &c : cases) {
        // Without this, a refused row would see the command of the row before it instead of an
        // empty string.
        receiver->sent.clear();
        EXPECT_EQ(outcome(c.call(adapter)), QString::fromUtf8(c.outcome)) << "case " << index;
        EXPECT_EQ(lastSent(), QString::fromLatin1(c.sent)) << "case " << index;
        ++index;
    }
}

TEST_F(AdapterTest, RefreshesAfterASendAndIgnoresItsFailure)
{
    await(adapter.inputs(ReceiverAPI::Zone::main)); // metadata loaded
    receiver->fetched.clear();
    EXPECT_EQ(outcome(adapter.setMute(true, ReceiverAPI::Zone::main)), QStringLiteral("ok"));
    // One read, of the zone that was changed; features and names are not loaded again.
    EXPECT_EQ(receiver->fetched, QStringList{QStringLiteral("main/getStatus")});

    receiver->fetched.clear();
    EXPECT_EQ(outcome(adapter.playback(ReceiverAPI::PlaybackAction::play, ReceiverAPI::Zone::main)), QStringLiteral("ok"));
    // Playback changes what plays rather than the zone, so the play info is read in place of the
    // zone's status.
    EXPECT_EQ(receiver->fetched, QStringList{QStringLiteral("netusb/getPlayInfo")});

    // The command has already been accepted when the refresh fails, so reporting an error would
    // wrongly suggest that nothing happened.
    receiver->failing = {QStringLiteral("main/getStatus")};
    EXPECT_EQ(outcome(adapter.setPower(ReceiverAPI::PowerState::on, ReceiverAPI::Zone::main)), QStringLiteral("ok"));
    // Replaces the whole set, so the status read works again and the write itself fails; that
    // error does reach the caller.
    receiver->failing = {QStringLiteral("main/setPower")};
    EXPECT_EQ(outcome(adapter.setPower(ReceiverAPI::PowerState::on, ReceiverAPI::Zone::main)),
              QStringLiteral("other: No answer from the receiver."));
}

TEST_F(AdapterTest, FailedMetadataLoadFailsTheOperationAndIsRetried)
{
    // The features still load; the names alone are missing, and without them "Blu-ray" cannot be
    // turned into an id.
    receiver->failing = {QStringLiteral("system/getNameText")};
    EXPECT_EQ(outcome(adapter.setInput(QStringLiteral("Blu-ray"), ReceiverAPI::Zone::main)),
              QStringLiteral("other: No answer from the receiver."));
    // The load comes before the command, so its failure leaves the receiver untouched.
    EXPECT_TRUE(receiver->sent.isEmpty());
    receiver->failing.clear();
    // A failed load is not remembered as done: the same call loads again and goes through.
    EXPECT_EQ(outcome(adapter.setInput(QStringLiteral("Blu-ray"), ReceiverAPI::Zone::main)), QStringLiteral("ok"));
}

TEST_F(AdapterTest, ReadOnlyRefusalsCarryTheBlockedPath)
{
    // Reads still pass, so features and names load as usual and just the write is refused.
    receiver->readOnly = true;
    const QString sentence = QStringLiteral(
        "502 read_only: Tonewick is running read-only (--read-only), so it blocked %1 before it reached the receiver. "
        "Nothing was changed.");
    // The blocked path is main's raw volume command, so the form was already chosen when the
    // transport refused it.
    EXPECT_EQ(outcome(adapter.setVolume(-40, ReceiverAPI::Zone::main)), sentence.arg(QStringLiteral("main/setVolume")));
    EXPECT_EQ(outcome(adapter.setMute(false, ReceiverAPI::Zone::zone2)), sentence.arg(QStringLiteral("zone2/setMute")));
    EXPECT_EQ(outcome(adapter.playback(ReceiverAPI::PlaybackAction::pause, ReceiverAPI::Zone::main)),
              sentence.arg(QStringLiteral("netusb/setPlayback")));
    EXPECT_TRUE(receiver->sent.isEmpty());
}

TEST_F(AdapterTest, ZonesWithoutAVolumeRange)
{
    // Has to be in place before the first operation, because the features are loaded once. Main is
    // listed with an empty range_step and zone 2 is not listed at all; both must end in the same
    // error, with no volume guessed.
    receiver->replies.insert(QStringLiteral("system/getFeatures"),
                             R"({"response_code":0,"system":{"func_list":[],"input_list":[]},
                                 "zone":[{"id":"main","func_list":["volume"],"input_list":[],"range_step":[]}]})");
    EXPECT_EQ(outcome(adapter.setVolume(-30, ReceiverAPI::Zone::main)),
              QStringLiteral("502 receiver_error: The receiver reported no volume range for main."));
    EXPECT_EQ(outcome(adapter.setVolume(-30, ReceiverAPI::Zone::zone2)),
              QStringLiteral("502 receiver_error: The receiver reported no volume range for zone2."));
    // A zone without a sound program list gives an empty list, not an error.
    EXPECT_TRUE(await(adapter.soundModes(ReceiverAPI::Zone::main)).isEmpty());
}

// Called from another thread, every operation runs on the main thread and answers back on
// the calling thread.
TEST_F(AdapterTest, HopsToTheMainThreadAndBack)
{
    QThread worker;
    // A started QThread runs an event loop by default; the call posted below and the return to
    // this thread both depend on it.
    worker.start();
    QObject context;
    context.moveToThread(&worker);
    std::atomic<bool> done{false};
    std::atomic<bool> backOnWorker{false};
    QString input;

    // A static function with pointer parameters, not a capturing lambda: the parameters are copied
    // into the coroutine's frame, while a lambda's captures would be gone once the posted call
    // returned, with the coroutine still suspended.
    struct Call {
        static QCoro::Task<void> run(ReceiverControlAdapter *adapter, QThread *worker, QString *input,
                                     std::atomic<bool> *back, std::atomic<bool> *done)
        {
            const ReceiverStatus status = co_await adapter->status(ReceiverAPI::Zone::main);
            *input = status.input;
            // The thread is compared after this second wait, so the way back is checked once both
            // operations have run. The done flag is set last, so whoever sees it also sees the
            // results written before it.
            co_await adapter->setMute(true, ReceiverAPI::Zone::main);
            *back = QThread::currentThread() == worker;
            *done = true;
        }
    };
    // The context object lives in the worker, so the call is queued there instead of running here.
    // The discarded task keeps running; the done flag tells when it has ended.
    QMetaObject::invokeMethod(&context, [&] { (void)Call::run(&adapter, &worker, &input, &backOnWorker, &done); });
    // The main thread must go on handling events while it waits, because the adapter's work is
    // done there; a plain blocking wait would never finish.
    EXPECT_TRUE(test::waitUntil([&] { return done.load(); }));
    worker.quit();
    // Joins the thread before the test's locals, which the coroutine points to, go out of scope.
    worker.wait();
    EXPECT_TRUE(backOnWorker);
    EXPECT_FALSE(input.isEmpty());
    // Covers both reads and writes, since fetchData and send each note their thread first.
    EXPECT_FALSE(receiver->offMainThread) << "the receiver was reached off the main thread";
    EXPECT_EQ(lastSent(), QStringLiteral("main/setMute?enable=true"));
}

} // namespace
} // namespace tw
