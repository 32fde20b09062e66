// What the computer-audio session looks like in the tray row and the now-playing panel, for
// each state of the forwarder and the selected zone, and what the buttons do.
#include "FaceplateTestSupport.h"

#include "macaudio/MockForwardingBackend.h"
#include "platform/DesktopApps.h"
#include "ui/Controls/HardwareButton.h"
#include "ui/Tray/MacAudioMenuRow.h"
#include "ui/NowPlaying/MacAudioPresentation.h"

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;
using tw::test::finishTurn;
using Action = MacAudioPresentation::Action;
using State = MacAudioForwarder::State;

// Each row hands make() a hand-built set of facts, so no store, backend or widget takes part. A
// new state, or a new mix of facts, needs its own row here, because the second test only checks
// how a few of these results reach the tray row.
TEST(MacAudioPresentation, FollowsTheSessionAndTheZone)
{
    const QString active = QStringLiteral("AIRPLAY FROM COMPUTER");
    const QString notSending = QStringLiteral("Not sending this computer's audio");
    const QString hint = QStringLiteral("No sound from this computer yet. Play something, or choose Tonewick AirPlay "
                                        "under Sound Settings → Output.");
    // Starts with its own separator because it is glued to the end of the latency sentence. The
    // case without sound expects the hint in its place.
    const QString silent = QStringLiteral(" · Computer speakers stay silent while sending");
    const QString den = QStringLiteral("Den");
    // The baseline is a zone on AirPlay, known by its network name only. Each variable below
    // changes just the facts its case is about, so a differing result can be traced to them.
    auto facts = [&](State state) {
        MacAudioFacts f;
        f.state = std::move(state);
        f.zoneOnAirPlay = true;
        f.networkName = den;
        return f;
    };
    // An expected nullopt means there is nothing to present at all, which is different from a
    // presentation with an empty list of actions.
    struct Case {
        const char *name;
        MacAudioFacts facts;
        std::optional<MacAudioPresentation> expected;
    };
    // Idle is the one state here that needs the zone on AirPlay to be shown.
    MacAudioFacts offAirPlay = facts(State::idle());
    offAirPlay.zoneOnAirPlay = false;
    MacAudioFacts stopped = facts(State::idle());
    stopped.note = kMacAudioStopNote;
    // The zone is off AirPlay here too, yet a presentation is expected: once a session is under
    // way it shows whatever the zone's input. The state's text comes out with "…" added.
    MacAudioFacts preparing = facts(State::preparing(QStringLiteral("Checking Den's volume")));
    preparing.zoneOnAirPlay = false;
    // With neither a receiver name nor a network name the title falls back to "the receiver". The
    // 2 becomes "Attempt 2 of 3".
    MacAudioFacts nameless = facts(State::reconnecting(2));
    nameless.networkName = QString();
    // Without support a retry is pointless, so no action is expected and the last field turns
    // true, the only row where it does.
    MacAudioFacts unsupported = facts(State::failed(QStringLiteral("Needs more.")));
    unsupported.supported = false;
    // The network name is still "Den", so this row also proves that the receiver's own name wins
    // over it.
    MacAudioFacts streaming = facts(State::streaming());
    streaming.receiverName = QStringLiteral("Living Room");
    // A known latency of 1.5 gives "About 1.5 s behind the computer" where the row above has
    // "Slightly behind"; the note goes in front, parted by a space.
    MacAudioFacts latency = facts(State::streaming());
    latency.playbackLatency = 1.5;
    latency.note = QStringLiteral("Volume lowered.");
    // Copied from the row before, so latency and note are both still set: the missing signal must
    // drop the latency sentence and keep the note.
    MacAudioFacts silence = latency;
    silence.noSignal = true;
    const Case cases[] = {
        {"idle on AirPlay", facts(State::idle()),
         MacAudioPresentation{QStringLiteral("AIRPLAY"), notSending,
                              QStringLiteral("Other AirPlay devices can play here, or send this computer's audio."),
                              {Action::start}, false}},
        {"idle after a stop shows the note", stopped,
         MacAudioPresentation{QStringLiteral("AIRPLAY"), notSending, kMacAudioStopNote, {Action::start}, false}},
        {"idle, zone not on AirPlay", offAirPlay, std::nullopt},
        {"preparing", preparing,
         MacAudioPresentation{active, QStringLiteral("Getting ready to send this computer's audio"),
                              QStringLiteral("Checking Den's volume…"), {Action::stop}, false}},
        {"reconnecting, network name", facts(State::reconnecting(1)),
         MacAudioPresentation{active, QStringLiteral("Reconnecting to Den"),
                              QStringLiteral("Attempt 1 of 3. Nothing is being sent."), {Action::stop}, false}},
        {"reconnecting, no name anywhere", nameless,
         MacAudioPresentation{active, QStringLiteral("Reconnecting to the receiver"),
                              QStringLiteral("Attempt 2 of 3. Nothing is being sent."), {Action::stop}, false}},
        {"failed, supported", facts(State::failed(QStringLiteral("Busy."))),
         MacAudioPresentation{active, QStringLiteral("Computer audio not sent"), QStringLiteral("Busy."),
                              {Action::retry}, false}},
        {"failed, not supported", unsupported,
         MacAudioPresentation{active, QStringLiteral("Computer audio not sent"), QStringLiteral("Needs more."), {},
                              true}},
        {"streaming, no latency, no note", streaming,
         MacAudioPresentation{active, QStringLiteral("Sending this computer's audio to Living Room"),
                              QStringLiteral("Slightly behind the computer") + silent, {Action::stop}, false}},
        {"streaming with a latency and a note", latency,
         MacAudioPresentation{active, QStringLiteral("Sending this computer's audio to Den"),
                              QStringLiteral("Volume lowered. About 1.5 s behind the computer") + silent,
                              {Action::stop}, false}},
        {"streaming without sound", silence,
         MacAudioPresentation{active, QStringLiteral("Sending this computer's audio to Den"),
                              QStringLiteral("Volume lowered. ") + hint, {Action::stop}, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole optionals, so a presentation where none is expected fails as well as a
        // wrong text, action or flag.
        EXPECT_EQ(MacAudioPresentation::make(c.facts), c.expected);
    }
}

TEST(MacAudioPresentation, ReadsTheStoreAndItsButtonsActOnTheSession)
{
    FaceplateRig rig;
    ReceiverStore &store = rig.store();
    rig.editStatus([](ZoneStatus &z) {
        z.power = QStringLiteral("on");
        z.input = QStringLiteral("hdmi1");
    });
    // Built after the input was set to HDMI, so the row has to be hidden from its construction on,
    // without waiting for a turn.
    MacAudioMenuRow row(store);
    EXPECT_TRUE(row.isHidden()); // nothing to show: no row at all
    rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("airplay"); });
    finishTurn();
    // Asserted rather than expected, since the next line dereferences the optional.
    ASSERT_TRUE(row.presentation());
    EXPECT_EQ(row.presentation()->actions, QList<Action>{Action::start});

    store.macAudio().setState(State::streaming());
    finishTurn();
    ASSERT_FALSE(row.isHidden());
    // Qt destroys deleteLater() objects through DeferredDelete events. Delivering them now clears
    // out any widgets already scheduled for deletion before the buttons are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(row.buttons().size(), 1);
    EXPECT_EQ(row.buttons()[0]->text(), QStringLiteral("Stop"));
    row.buttons()[0]->click();
    finishTurn();
    EXPECT_EQ(store.macAudio().state(), State::idle());
    EXPECT_EQ(store.macAudio().note(), kMacAudioStopNote);
    ASSERT_TRUE(row.presentation()); // still on AirPlay: the note and a start button
    EXPECT_EQ(row.presentation()->subtitle, kMacAudioStopNote);

    // The cast to a reference throws if the rig ever uses another backend, instead of going on
    // with a null pointer. The scenario is set before the state changes, so the row's next update
    // finds both in place.
    dynamic_cast<MockForwardingBackend &>(store.macAudio().backend()).scenario =
        MockForwardingBackend::Scenario::needsMacOS;
    store.macAudio().setState(State::failed(QStringLiteral("Needs a newer desktop.")));
    finishTurn();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(row.buttons().size(), 1);
    EXPECT_EQ(row.buttons()[0]->text(), kSoundSettingsText);
    row.buttons()[0]->click(); // a test launch opens nothing
}

TEST(SoundSettings, TheFirstProgramOnThePathWins)
{
    // Stands in for a search of the PATH: a full path for a program that is there, an empty string
    // for one that is not. Two are present, so the result depends on the order in which the
    // function asks.
    const auto found = findSoundSettingsProgram([](const QString &name) {
        return name == QStringLiteral("pavucontrol") || name == QStringLiteral("systemsettings")
                   ? QStringLiteral("/usr/bin/") + name
                   : QString();
    });
    ASSERT_TRUE(found);
    // systemsettings is preferred to pavucontrol, and the result holds the path the lookup
    // returned, not the bare name.
    EXPECT_EQ(found->program, QStringLiteral("/usr/bin/systemsettings"));
    EXPECT_EQ(found->arguments, QStringList{QStringLiteral("kcm_pulseaudio")});
    EXPECT_FALSE(findSoundSettingsProgram([](const QString &) { return QString(); }));
}
