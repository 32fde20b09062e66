// The volume safety against a scripted receiver volume on a manual clock: the settle (its
// corrections, re-muting, timing and both failures), the post-start guard, the restore after a
// failed attempt, the note and the log line.

#include "macaudio/VolumeSafety.h"
#include "macaudio/VolumeSafetyError.h"
#include "platform/Cancelled.h"
#include "receiver/TransportError.h"
#include "tests/macaudio/ScriptedVolumeControl.h"
#include "tests/support/Await.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tw {
namespace {

using test::ManualClock;
using test::ScriptedVolumeControl;

// Both notes below spell this name out, so the three must change together.
const QString kName = QStringLiteral("Den");
const QString kRaisedNote
    = QStringLiteral("Den raised its volume when AirPlay started; Tonewick set it back before any audio played.");
const QString kAboveMaxNote
    = QStringLiteral("Den was above your Max volume setting, so it was lowered to that limit before audio started.");

// One scripted run of the settle. The rows fill these fields by position, so their order matters.
// When error is set the settle must throw, and corrections, remuted and note are not compared.
struct SettleCase {
    const char *name;
    // Also the level the scripted receiver starts at.
    ReceiverLevel snapshot;
    std::optional<qint64> capRaw;
    std::function<void(ScriptedVolumeControl &)> script;
    QList<VolumeCorrection> corrections; // expected
    bool remuted;
    std::optional<QString> note;
    std::optional<QString> error; // the failure's sentence, when the settle fails
    // A negative count is not checked, as for the receiver that stays at 50.
    int setVolumeSent;            // volume commands the receiver saw
    int setMuteSent;
};

// An exception_ptr gives up its message only by being thrown again. The pointer must not be null,
// and an exception not derived from std::exception would pass through to the caller.
QString sentence(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

TEST(VolumeSafety, SettleCases)
{
    const std::vector<SettleCase> cases{
        {"receiver holds still: no correction, no note", {30, false}, std::nullopt, {}, {}, false, std::nullopt,
         std::nullopt, 0, 0},
        {"receiver jumps to 50 once late in the settle", {30, false}, 40,
         [](ScriptedVolumeControl &c) { c.jumps[8] = {50, false}; }, {{50, 30}}, false, kRaisedNote, std::nullopt,
         1, 0},
        {"above the user's maximum from the start", {45, false}, 35, {}, {{45, 35}}, false, kAboveMaxNote,
         std::nullopt, 1, 0},
        {"second read inside the lowering is already down: correction, no command", {30, false}, std::nullopt,
         [](ScriptedVolumeControl &c) {
             // The loop's reading sees 50 and starts a lowering; the lowering's own read already
             // finds 30, so 50→30 is recorded as a correction without a setVolume.
             c.jumps[1] = {50, false};
             c.jumps[2] = {30, false};
         },
         {{50, 30}}, false, kRaisedNote, std::nullopt, 0, 0},
        {"receiver that will not come down", {30, false}, std::nullopt,
         [](ScriptedVolumeControl &c) { c.stuckAt = 50; }, {}, false, std::nullopt,
         QStringLiteral("The receiver raised its volume to 50 and did not come back to 30. No audio was sent."), -1,
         0},
        {"muted snapshot, receiver unmutes: muted again", {30, true}, std::nullopt,
         [](ScriptedVolumeControl &c) { c.jumps[1] = {30, false}; }, {}, true, kRaisedNote, std::nullopt, 0, 1},
        {"unmuted snapshot, receiver muted: nothing sent for the mute", {30, false}, std::nullopt,
         [](ScriptedVolumeControl &c) { c.jumps[1] = {30, true}; }, {}, false, std::nullopt, std::nullopt, 0, 0},
        {"a status read times out", {30, false}, std::nullopt,
         [](ScriptedVolumeControl &c) { c.failures["read"] = [] { throw TransportError::timedOut(); }; }, {},
         false, std::nullopt,
         QStringLiteral("Could not confirm the receiver's volume before sending audio (The request timed out.). "
                        "Nothing was sent."),
         0, 0},
        {"lowering fails: its own error", {30, false}, std::nullopt,
         [](ScriptedVolumeControl &c) {
             // The reading of 50 brings on the lowering, whose command then fails. The control
             // notes a request even when it fails, so one setVolume is still expected.
             c.jumps[1] = {50, false};
             c.failures["setVolume"] = [] { throw TransportError::tooLarge(); };
         },
         {}, false, std::nullopt, QStringLiteral("The reply was larger than allowed."), 1, 0},
    };
    for (const SettleCase &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        // Control and settle share one manual clock, so the times noted with the requests can be
        // held against the settle's limits.
        auto control = std::make_shared<ScriptedVolumeControl>(clock, c.snapshot);
        if (c.script)
            c.script(*control);
        // The limit is the lower of cap and snapshot: cap 40 with snapshot 30 allows 30, cap 35
        // with snapshot 45 allows 35, and without a cap the snapshot itself is the limit.
        const qint64 allowed = allowedLevel(c.capRaw, c.snapshot.volume);
        std::optional<SettleReport> report;
        std::exception_ptr failure;
        try {
            report = test::await(settleVolume(control, c.snapshot, allowed, {},
                                              {clock.clock(), clock.sleep(), CancelToken()}));
        } catch (...) {
            failure = std::current_exception();
        }
        const auto sent = [&](const QString &prefix) {
            return int(std::count_if(control->requests.begin(), control->requests.end(),
                                     [&](const QString &r) { return r.startsWith(prefix); }));
        };
        if (c.setVolumeSent >= 0) {
            EXPECT_EQ(sent(QStringLiteral("setVolume")), c.setVolumeSent);
        }
        EXPECT_EQ(sent(QStringLiteral("setMute")), c.setMuteSent);
        if (c.error) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(sentence(failure), *c.error);
            // Of the failures, the receiver that stays up is the one that keeps the settle going
            // to its time limit. A failed read or command ends it early, so the timing checks
            // below do not apply.
            if (!c.error->startsWith(QStringLiteral("The receiver raised")))
                continue;
        } else {
            // googletest evaluates the message only when the assertion fails, so sentence gets no
            // null pointer here.
            ASSERT_FALSE(failure) << sentence(failure).toStdString();
            EXPECT_EQ(report->allowed, allowed);
            EXPECT_EQ(report->snapshot, c.snapshot);
            EXPECT_EQ(report->corrections, c.corrections);
            EXPECT_EQ(report->remuted, c.remuted);
            EXPECT_EQ(settleNote(*report, kName), c.note);
            // Every status read is a loop reading, the read inside a lowering, or the final read.
            EXPECT_EQ(report->readings.size() + report->corrections.size() + 1, control->reads);
            ASSERT_TRUE(report->final);
            EXPECT_LE(report->final->volume, allowed);
        }
        // The first reading comes at once; the loop ends once 2.5 s have passed and 1.0 s without a
        // change, or at 6.0 s, within one pass (0.2 s wait plus the requests) of that moment.
        EXPECT_DOUBLE_EQ(control->times.first(), 0.05);
        double lastChange = 0;
        // requests and times run in parallel. Both setVolume and setMute count as a change;
        // without either, lastChange stays 0 and the 2.5 s minimum decides.
        for (int i = 0; i < control->requests.size(); ++i)
            if (control->requests[i].startsWith("set"))
                lastChange = control->times[i];
        // A last command at 1.2 s leaves the end at 2.5 s, one at 1.9 s moves it to 2.9 s, and one
        // at 5.4 s would give 6.4 s but is held to 6.0 s.
        const double due = std::min(6.0, std::max(2.5, lastChange + 1.0));
        const double loopEnd = control->times.last() - 0.05; // before the final read
        EXPECT_GE(loopEnd, due);
        // The 0.15 s covers three requests of 0.05 s: the reading, the read inside a lowering and
        // its command. The 1e-9 absorbs floating-point rounding.
        EXPECT_LT(loopEnd, due + 0.2 + 0.15 + 1e-9);
    }
}

TEST(VolumeSafety, SettleEndsWhenCancelled)
{
    ManualClock clock;
    auto control = std::make_shared<ScriptedVolumeControl>(clock, ReceiverLevel{30, false});
    CancelToken token;
    // The receiver's answer arrives after the user pressed stop.
    control->failures["read"] = [&] {
        // reads already includes the read in progress, so the cancel falls within the third one.
        // The hook throws nothing, so that read succeeds and Cancelled has to come from the token.
        if (control->reads == 3)
            token.cancel();
    };
    EXPECT_THROW(test::await(settleVolume(control, {30, false}, 30, {}, {clock.clock(), clock.sleep(), token})),
                 Cancelled);
    // Neither another loop reading nor the final read may follow the cancel.
    EXPECT_EQ(control->reads, 3);
}

TEST(VolumeSafety, GuardLowersAndLogsWhateverTheLoweringDid)
{
    struct Case {
        const char *name;
        qint64 volume;
        const char *fails;
        QStringList requests;
        QStringList log;
    };
    // The guard reads once; above 35 the lowering reads again before its command, hence two reads
    // of 45 ahead of setVolume 35. A level of exactly 35 is left alone.
    const std::vector<Case> cases{
        {"above allowed", 45, "", {"read 45", "read 45", "setVolume 35"}, {"post-start guard lowered 45→35"}},
        {"at allowed", 35, "", {"read 35"}, {}},
        {"read fails", 45, "read", {"read 45"}, {}},
        {"lowering fails", 45, "setVolume", {"read 45", "read 45", "setVolume 35"},
         {"post-start guard lowered 45→35"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        auto control = std::make_shared<ScriptedVolumeControl>(clock, ReceiverLevel{c.volume, false});
        if (*c.fails)
            control->failures[c.fails] = [] { throw TransportError::timedOut(); };
        QStringList log;
        // An exception leaving the guard would fail the test here, so a timed-out read or command
        // must stay inside it. The log line is expected even when the command fails.
        test::await(guardVolume(control, 35, [&log](const QString &line) { log << line; }));
        EXPECT_EQ(control->requests, c.requests);
        EXPECT_EQ(log, c.log);
    }
}

TEST(VolumeSafety, RestoreLowersAndMutesAgain)
{
    struct Case {
        const char *name;
        ReceiverLevel level;
        bool snapshotMuted;
        const char *fails;
        QStringList requests;
    };
    // The lowering comes before the mute, and the mute is sent even if the lowering fails. A level
    // of 20 is not raised to the limit of 30, and a receiver already muted gets no second setMute.
    const std::vector<Case> cases{
        {"loud and unmuted after a muted snapshot", {50, false}, true, "",
         {"read 50", "read 50", "setVolume 30", "setMute true"}},
        {"safe and muted", {30, true}, true, "", {"read 30 muted"}},
        {"unmuted, snapshot was unmuted", {20, false}, false, "", {"read 20"}},
        {"read fails: nothing more", {50, false}, true, "read", {"read 50"}},
        {"lowering fails: still muted", {50, false}, true, "setVolume",
         {"read 50", "read 50", "setVolume 30", "setMute true"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        auto control = std::make_shared<ScriptedVolumeControl>(clock, c.level);
        if (*c.fails)
            control->failures[c.fails] = [] { throw TransportError::timedOut(); };
        test::await(restoreSafeLevel(control, 30, c.snapshotMuted));
        EXPECT_EQ(control->requests, c.requests);
    }
}

TEST(VolumeSafety, AllowedLevelAndLogLine)
{
    EXPECT_EQ(allowedLevel(35, 40), 35);
    EXPECT_EQ(allowedLevel(50, 40), 40);
    EXPECT_EQ(allowedLevel(std::nullopt, 40), 40);

    SettleReport report;
    report.snapshot = {40, false};
    report.allowed = 35;
    report.corrections = {{45, 35}, {44, 35}};
    EXPECT_EQ(settleLogLine(report),
              QStringLiteral("settle lowered the receiver before audio (snapshot 40, allowed 35): "
                             "[\"45→35\", \"44→35\"]"));
    // The correction from 45 lies above the snapshot of 40, so the receiver counts as having
    // raised itself although the limit of 35 was below the snapshot too. In the settle case that
    // starts at 45, nothing exceeded the snapshot, and the note names the maximum instead.
    EXPECT_EQ(settleNote(report, kName), kRaisedNote);
}

} // namespace
} // namespace tw
