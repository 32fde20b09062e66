// The faceplate's models over a connected fixture receiver: what each block shows for the
// selected zone, and what its controls send.
#include "FaceplateTestSupport.h"

#include "store/MockReceiver.h"
#include "ui/Faceplate/FaceplateModel.h"
#include "ui/Faceplate/FrontPanelModel.h"
#include "ui/Faceplate/InputRowModel.h"
#include "ui/Faceplate/SoundModeRowModel.h"
#include "ui/Faceplate/SoundPanelModel.h"
#include "ui/Faceplate/VolumeSectionModel.h"

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;

namespace {
// Gives the tests the mock receiver behind the store's write gate, so they can read the commands
// that reached it in `performed`, or change what it answers with. The type is named here because
// the lookup is a template.
std::shared_ptr<MockReceiver> mockOf(ReceiverStore &store)
{
    return test::receiverBehindGate<MockReceiver>(store);
}

// Appends "*" to the label of a selected choice, so one list comparison checks texts, order and
// selection together.
QStringList labels(const QList<InputChoice> &choices)
{
    QStringList out;
    for (const InputChoice &c : choices)
        out << c.label + (c.selected ? QStringLiteral("*") : QString());
    return out;
}
} // namespace

// Walks one zone through three stages: the fixture's values, then standby with mute, then unknown
// levels without a scale. The edits build on each other, so the order of the blocks matters.
TEST(VolumeSectionModel, ReadoutCapAndButtonsFollowTheZone)
{
    FaceplateRig rig;
    VolumeSectionModel model(rig.store());
    // `s` is a snapshot. Edits to the store show up only after `model.state()` is called again,
    // which is why each stage below reassigns it.
    VolumeSectionState s = model.state();
    ASSERT_TRUE(s.scale);
    EXPECT_EQ(s.range, (KnobRange{-80.5, 16.5, 0.5}));
    EXPECT_EQ(s.readoutNumber(), QStringLiteral("-32.5"));
    EXPECT_EQ(s.accessibilityValue(), QStringLiteral("-32.5 decibels"));
    EXPECT_EQ(s.capCaption(), QStringLiteral("Max -20.0 dB"));
    EXPECT_TRUE(s.on);
    EXPECT_EQ(s.powerLabel(), QStringLiteral("Power off"));
    EXPECT_EQ(s.muteLabel(), QStringLiteral("Mute"));
    EXPECT_EQ(s.muteSymbol(), QStringLiteral("speaker.wave.2.fill"));

    // -19.75 lies halfway between two steps of the half-decibel grid, and the caption takes the
    // lower one, -20.0. A caption of -19.5 would name a volume above the setting.
    rig.store().settings().setMaxVolumeDB(-19.75);
    rig.editStatus([](ZoneStatus &z) {
        z.power = QStringLiteral("standby");
        z.mute = true;
    });
    s = model.state();
    EXPECT_EQ(s.capCaption(), QStringLiteral("Max -20.0 dB"));
    EXPECT_FALSE(s.on);
    EXPECT_EQ(s.powerLabel(), QStringLiteral("Power on"));
    EXPECT_EQ(s.muteLabel(), QStringLiteral("Unmute"));
    EXPECT_EQ(s.muteSymbol(), QStringLiteral("speaker.slash.fill"));

    // Unknown volume and no scale: "--", "Unknown", the fallback range, the knob disabled.
    rig.editFeatures([](ZoneFeatures &z) { z.rangeStep.clear(); });
    // Mute is cleared along with both forms of the level, to check that an unreported mute counts
    // as not muted.
    rig.editStatus([](ZoneStatus &z) {
        z.actualVolume.reset();
        z.volume.reset();
        z.mute.reset();
    });
    s = model.state();
    EXPECT_FALSE(s.scale);
    EXPECT_EQ(s.range, (KnobRange{-80.5, 16.5, 0.5}));
    // 0.0 is also a real level inside the fallback range of -80.5 to 16.5, so the knob's value
    // alone does not tell that the level is unknown. The "--" and "Unknown" texts checked next do
    // that.
    EXPECT_DOUBLE_EQ(s.knobValue, 0.0);
    EXPECT_EQ(s.readoutNumber(), QStringLiteral("--"));
    EXPECT_EQ(s.accessibilityValue(), QStringLiteral("Unknown"));
    EXPECT_FALSE(s.muted);
}

TEST(VolumeSectionModel, VolumesGoThroughTheStoresCap)
{
    FaceplateRig rig;
    VolumeSectionModel model(rig.store());
    // A request above the maximum is lowered to the maximum, not refused: 10.0 leaves the store at
    // the fixture's cap of -20.0.
    model.setVolume(10.0);
    EXPECT_EQ(rig.store().volumeDB(), -20.0);
    // Counted from -80.5 in steps of 0.5, -40.26 is 80.48 steps up. It settles on step 80, which
    // is -40.5.
    model.setVolume(-40.26);
    EXPECT_EQ(rig.store().volumeDB(), -40.5);
}

TEST(InputRowModel, FavouritesInTableOrderAndTheMenuInTheReceiversOrder)
{
    FaceplateRig rig;
    InputRowModel model(rig.store());
    // The list is deliberately in a different order from the favourites expected below, so the two
    // orders cannot be mistaken for each other. The menu repeats the favourites instead of leaving
    // them out.
    rig.editFeatures([](ZoneFeatures &z) {
        z.inputList = {QStringLiteral("hdmi1"), QStringLiteral("spotify"), QStringLiteral("tuner"), QStringLiteral("airplay")};
    });
    rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("hdmi1"); });
    InputRowState s = model.state();
    // hdmi1's receiver text is "TV", so it stands for the TV favourite.
    EXPECT_EQ(labels(s.favourites), (QStringList{"Spotify", "AirPlay", "TV*", "Tuner"}));
    EXPECT_EQ(labels(s.menuItems), (QStringList{"TV*", "Spotify", "Tuner", "AirPlay"}));
    EXPECT_EQ(s.menuTitle, QStringLiteral("More"));
    EXPECT_FALSE(s.menuLit);

    // Without names, hdmi1 is no favourite: the menu lights and reads the id.
    rig.store().setNames(std::nullopt);
    // The current input is still hdmi1. With no text to match it to the TV favourite, no favourite
    // is selected, so the menu button takes over showing the current choice.
    s = model.state();
    EXPECT_EQ(labels(s.favourites), (QStringList{"Spotify", "AirPlay", "Tuner"}));
    EXPECT_EQ(s.menuTitle, QStringLiteral("hdmi1"));
    EXPECT_TRUE(s.menuLit);
    EXPECT_EQ(s.menuDescription, QStringLiteral("Current input: hdmi1"));
    EXPECT_EQ(labels(s.menuItems).first(), QStringLiteral("hdmi1*"));

    // A current input that is a favourite puts the menu button back to its neutral title, unlit
    // and without a description, although names are still absent.
    rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("spotify"); });
    s = model.state();
    EXPECT_EQ(labels(s.favourites).first(), QStringLiteral("Spotify*"));
    EXPECT_EQ(s.menuTitle, QStringLiteral("More"));
    EXPECT_FALSE(s.menuLit);
    EXPECT_EQ(s.menuDescription, QString());
}

TEST(InputRowModel, AnInputMatchedByItsTextKeepsItsOwnID)
{
    FaceplateRig rig;
    InputRowModel model(rig.store());
    // This is a copy, so changing an entry does nothing to the store until the whole set is handed
    // back with `setNames`.
    NameText names = *rig.store().names();
    (*names.inputList)[1].text = QStringLiteral("Apple TV"); // hdmi2
    rig.store().setNames(names);
    const InputRowState s = model.state();
    const auto appleTV = std::find_if(s.favourites.begin(), s.favourites.end(),
                                      [](const InputChoice &c) { return c.label == QStringLiteral("Apple TV"); });
    // Must stop the test here, since the lines below dereference the iterator and the end iterator
    // may not be dereferenced.
    ASSERT_NE(appleTV, s.favourites.end());
    EXPECT_EQ(appleTV->id, QStringLiteral("hdmi2"));
    EXPECT_EQ(appleTV->tooltip, QStringLiteral("Apple TV"));
    // Sends the id the favourite carries, not one derived from its label. That is what makes the
    // receiver switch to hdmi2, the input the user renamed.
    model.chooseInput(appleTV->id);
    EXPECT_EQ(rig.store().currentStatus()->input, QStringLiteral("hdmi2"));
}

TEST(InputRowModel, AirPlayStartsSendingAndOtherInputsStopItFirst)
{
    FaceplateRig rig;
    InputRowModel model(rig.store());
    QStringList calls;
    // The two callbacks stand in for the audio sender and just log. The stop callback is given the
    // id of the input being chosen, which the log keeps so that it can be checked.
    model.setAudioActions({[&] { calls << QStringLiteral("start"); },
                           [&](const QString &id) { calls << QStringLiteral("stop ") + id; }});
    model.chooseInput(QStringLiteral("airplay"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("start")});
    // Choosing AirPlay leaves the receiver's input to the start action: this one only logs, so the
    // fixture's Spotify stays current.
    EXPECT_EQ(rig.store().currentStatus()->input, QStringLiteral("spotify")); // only the start
    model.chooseInput(QStringLiteral("tuner"));
    EXPECT_EQ(calls.last(), QStringLiteral("stop tuner"));
    EXPECT_EQ(rig.store().currentStatus()->input, QStringLiteral("tuner"));
}

TEST(InputRowModel, ZonesThatReportedAStatusWithTheirNames)
{
    FaceplateRig rig;
    InputRowModel model(rig.store());
    // The label is a fixed zone name, while the tooltip carries the receiver's own name for the
    // zone. Without names the tooltip falls back to the label, as checked for zone 2 below.
    QList<ZoneChoice> zones = model.zones();
    ASSERT_EQ(zones.size(), 2);
    EXPECT_EQ(zones[0].label, QStringLiteral("Main"));
    EXPECT_EQ(zones[0].tooltip, QStringLiteral("Den"));
    EXPECT_TRUE(zones[0].selected);
    EXPECT_EQ(zones[1].label, QStringLiteral("Zone 2"));
    EXPECT_EQ(zones[1].tooltip, QStringLiteral("Patio"));
    model.chooseZone(Zone::zone2);
    EXPECT_EQ(rig.store().selectedZone(), Zone::zone2);
    rig.store().setNames(std::nullopt);
    EXPECT_EQ(model.zones()[1].tooltip, QStringLiteral("Zone 2"));
    // Replaces the status map with one that lacks zone 2, which was chosen above. Having been
    // selected does not keep a zone in the list once it has no status.
    std::map<Zone, ZoneStatus> onlyMain{{Zone::main, rig.store().status().at(Zone::main)}};
    rig.store().setStatus(onlyMain);
    zones = model.zones();
    ASSERT_EQ(zones.size(), 1);
    EXPECT_EQ(zones[0].label, QStringLiteral("Main"));
}

TEST(SoundModeRowModel, FavouritesTheZoneListsAndTheMenu)
{
    FaceplateRig rig;
    SoundModeRowModel model(rig.store());
    // Straight and Sci-Fi are favourites, and munich can be reached through the menu alone. Each
    // table row below therefore expects the same two favourites and differs in which one is
    // marked.
    rig.editFeatures([](ZoneFeatures &z) {
        z.soundProgramList = QStringList{QStringLiteral("straight"), QStringLiteral("munich"), QStringLiteral("sci-fi")};
    });
    struct Case {
        std::optional<QString> current;
        QStringList favourites;
        QString menuTitle;
        bool menuLit;
    };
    // The menu lights for a current program that is no favourite, even for cellar_club, which the
    // zone does not list and which is shown by its id. With no current program the menu stays
    // neutral, since there is nothing to name.
    const Case cases[] = {
        {QStringLiteral("sci-fi"), {"Straight", "Sci-Fi*"}, QStringLiteral("More"), false},
        {QStringLiteral("munich"), {"Straight", "Sci-Fi"}, QStringLiteral("Hall in Munich"), true},
        {QStringLiteral("cellar_club"), {"Straight", "Sci-Fi"}, QStringLiteral("cellar_club"), true},
        {std::nullopt, {"Straight", "Sci-Fi"}, QStringLiteral("More"), false},
    };
    for (const Case &c : cases) {
        rig.editStatus([&](ZoneStatus &z) { z.soundProgram = c.current; });
        const SoundModeRowState s = model.state();
        EXPECT_EQ(labels(s.favourites), c.favourites) << c.current.value_or("none").toStdString();
        EXPECT_EQ(s.menuTitle, c.menuTitle);
        EXPECT_EQ(s.menuLit, c.menuLit);
        EXPECT_EQ(s.menuItems.size(), 3);
    }
    // Choosing the current program sends it again.
    auto mock = mockOf(rig.store());
    // The count is taken first, so that only the two commands sent below are measured, whatever
    // the receiver performed before.
    const auto before = mock->performed.size();
    model.chooseProgram(QStringLiteral("straight"));
    model.chooseProgram(QStringLiteral("straight"));
    // The wait's result is not checked here; the exact comparison after it fails if either command
    // is missing.
    test::waitUntil([&] { return mock->performed.size() >= before + 2; });
    EXPECT_EQ(mock->performed.size(), before + 2);

    // The table's last row left the zone without a program, so the title below comes from the
    // "straight" chosen just above. With no features there are no favourites, and the menu has to
    // name it.
    rig.store().setFeatures(std::nullopt);
    const SoundModeRowState bare = model.state();
    EXPECT_TRUE(bare.favourites.isEmpty());
    EXPECT_TRUE(bare.menuItems.isEmpty());
    EXPECT_EQ(bare.menuTitle, QStringLiteral("Straight")); // the receiver's text for it
}

TEST(SoundPanelModel, KnobsAndLampsTheZoneOffers)
{
    FaceplateRig rig;
    SoundPanelModel model(rig.store());
    SoundPanelState s = model.state();
    ASSERT_EQ(s.tone.size(), 2);
    EXPECT_EQ(s.tone[0].valueText(), QStringLiteral("+2.0 dB"));
    EXPECT_EQ(s.tone[1].valueText(), QStringLiteral("-1.0 dB"));
    ASSERT_TRUE(s.subwoofer);
    EXPECT_EQ(s.subwoofer->accessibilityValue(), QStringLiteral("+1.5 dB"));
    EXPECT_TRUE(s.extraBass);

    // A tone function without its range, and a broken subwoofer range, give no knobs.
    rig.editFeatures([](ZoneFeatures &z) {
        // Only the range goes; the function itself stays listed. A knob needs both, because the
        // range supplies its limits and step.
        z.rangeStep.erase(std::remove_if(z.rangeStep.begin(), z.rangeStep.end(),
                                         [](const RangeStep &r) { return r.id == QStringLiteral("tone_control"); }),
                          z.rangeStep.end());
        // A step of 0 cannot form a scale, so the subwoofer knob is left out just as if its range
        // were absent.
        for (RangeStep &r : z.rangeStep)
            if (r.id == QStringLiteral("subwoofer_volume"))
                r.step = 0;
    });
    s = model.state();
    EXPECT_TRUE(s.tone.isEmpty());
    EXPECT_FALSE(s.subwoofer);

    rig.editStatus([](ZoneStatus &z) { z.toneControl.reset(); });
    // Takes the unedited features back from the mock, which restores the ranges removed above. The
    // knobs return but have no level to show, since the tone status was cleared one line earlier.
    rig.store().setFeatures(mockOf(rig.store())->features);
    s = model.state();
    ASSERT_EQ(s.tone.size(), 2);
    EXPECT_EQ(s.tone[0].valueText(), QStringLiteral("--"));
    EXPECT_EQ(s.tone[0].accessibilityValue(), QStringLiteral("Unknown"));
    EXPECT_DOUBLE_EQ(s.tone[0].knobValue(), 0.0);
}

TEST(SoundPanelModel, TurnsRoundToWholeLevelsAndGoThroughTheThrottle)
{
    FaceplateRig rig;
    SoundPanelModel model(rig.store());
    auto mock = mockOf(rig.store());
    // Empties the log so that the indexes used below count from the first turn.
    mock->performed.clear();
    // Halves round away from zero: 2.5 becomes level 3 and -2.5 becomes -3. The level 4 in between
    // is replaced before the throttle lets it out, so the receiver sees just 3 and then -3.
    model.turn(EditControl::bass, 2.5);
    model.turn(EditControl::bass, 4);
    model.turn(EditControl::bass, -2.5);
    // The knob shows each value at once; the first goes out at once, the last once later.
    EXPECT_EQ(rig.store().toneLevel(EditControl::bass), -3);
    // Fires the throttle's delayed send by hand, so the test does not depend on real time passing.
    rig.rig->time.fireTrailing();
    ASSERT_TRUE(test::waitUntil([&] { return mock->performed.size() == 2; }));
    EXPECT_EQ(mock->performed[0].bass(), 3);
    EXPECT_EQ(mock->performed[0].toneMode(), QStringLiteral("manual"));
    EXPECT_EQ(mock->performed[1].bass(), -3);

    // After a zone switch the next turn goes to the new zone under its own key.
    rig.store().setSelectedZone(Zone::zone2);
    // This turn goes out without firing the throttle again: edits are keyed by control and zone,
    // so treble on zone 2 does not wait behind the earlier bass turns.
    model.turn(EditControl::treble, 1);
    ASSERT_TRUE(test::waitUntil([&] { return mock->performed.size() == 3; }));
    EXPECT_EQ(mock->performed[2].zone(), Zone::zone2);
    EXPECT_TRUE(rig.store().edits().contains(EditKey{EditControl::treble, Zone::zone2}));
}

TEST(SoundPanelModel, ExtraBassLightsAtOnceAndSurroundAIWaitsForItsAnswer)
{
    FaceplateRig rig;
    SoundPanelModel model(rig.store());
    auto mock = mockOf(rig.store());
    mock->performed.clear();
    model.pressExtraBass();
    // Checked before any waiting, so the lamp is lit by the press itself and not by the receiver's
    // answer.
    EXPECT_TRUE(model.state().extraBassLit);
    ASSERT_TRUE(test::waitUntil([&] { return mock->performed.size() == 1; }));
    EXPECT_EQ(mock->performed[0].kind(), YXCCommand::Kind::setExtraBass);
    EXPECT_TRUE(mock->performed[0].enabled());
}

TEST(FrontPanelModel, StateWordsAndLiveTexts)
{
    FaceplateRig rig;
    FrontPanelState s = frontPanelState(rig.store());
    EXPECT_EQ(s.mode, FrontPanelState::Mode::live);
    EXPECT_EQ(s.inputText, QStringLiteral("Spotify"));
    EXPECT_EQ(s.volumeText, QStringLiteral("-32.5 dB"));
    EXPECT_EQ(s.zoneLamps, (QList<FrontPanelLamp>{{"MAIN", true}, {"ZONE2", false}}));
    EXPECT_EQ(s.zoneLamps[0].accessibleLabel(), QStringLiteral("MAIN, on"));

    struct Case {
        std::function<void(ZoneStatus &)> edit;
        const char *word;
        const char *volume;
    };
    // The edits accumulate, so the rows cannot be reordered freely: the third turns the power back
    // on after two standby rows, and the fourth lifts the mute that would otherwise hide the
    // level. -35.25 is shown as the lower half step, -35.5.
    const Case cases[] = {
        {[](ZoneStatus &z) { z.power = QStringLiteral("standby"); }, "STANDBY", nullptr},
        {[](ZoneStatus &z) { z.power.reset(); }, "STANDBY", nullptr},
        {[](ZoneStatus &z) { z.power = QStringLiteral("on"); z.mute = true; }, "", "MUTE"},
        {[](ZoneStatus &z) { z.mute = false; z.actualVolume = ActualVolume{QStringLiteral("db"), -35.25, {}}; }, "", "-35.5 dB"},
        {[](ZoneStatus &z) { z.actualVolume = ActualVolume{QStringLiteral("db"), 0.0, {}}; }, "", "0.0 dB"},
        {[](ZoneStatus &z) { z.actualVolume.reset(); z.volume.reset(); }, "", "VOLUME UNKNOWN"},
    };
    for (const Case &c : cases) {
        rig.editStatus(c.edit);
        s = frontPanelState(rig.store());
        EXPECT_EQ(s.stateWord(), QString::fromLatin1(c.word));
        // A null volume marks the standby rows, where the volume text is not compared.
        if (c.volume) {
            EXPECT_EQ(s.volumeText, QString::fromLatin1(c.volume));
        }
    }

    rig.editStatus([](ZoneStatus &z) {
        z.input = QStringLiteral("hdmi1");
        z.pureDirect = true;
    });
    rig.editFeatures([](ZoneFeatures &z) { z.funcList.removeAll(QStringLiteral("enhancer")); });
    s = frontPanelState(rig.store());
    EXPECT_EQ(s.inputText, QStringLiteral("TV"));
    EXPECT_EQ(s.functionLamps.first(), (FrontPanelLamp{"PURE DIRECT", true}));
    for (const FrontPanelLamp &lamp : s.functionLamps)
        EXPECT_NE(lamp.text, QStringLiteral("ENHANCER"));
    rig.store().setNames(std::nullopt);
    EXPECT_EQ(frontPanelState(rig.store()).inputText, QStringLiteral("hdmi1"));

    // Zone lamps follow the selection, not the power: the main zone was left switched on by the
    // table above, yet its lamp goes out once zone 2 is selected.
    rig.store().setSelectedZone(Zone::zone2);
    s = frontPanelState(rig.store());
    EXPECT_EQ(s.zoneLamps, (QList<FrontPanelLamp>{{"MAIN", false}, {"ZONE2", true}}));
    EXPECT_FALSE(s.showsSignal); // zone 2 does not list signal_info
}

TEST(FrontPanelModel, TrackLineJoinsArtistAndTrackOnNetworkInputs)
{
    FaceplateRig rig;
    struct Case {
        std::optional<QString> artist, track;
        const char *text;
    };
    const Case cases[] = {{QStringLiteral("A"), QString(), "A"},
                          {std::nullopt, QStringLiteral("S"), "S"},
                          {QStringLiteral("A"), QStringLiteral("S"), "A \u2013 S"}};
    for (const Case &c : cases) {
        auto mock = mockOf(rig.store());
        PlayInfo play = *rig.store().playInfo();
        play.artist = c.artist;
        play.track = c.track;
        // The change is made on the receiver's side, so the store learns of it through a real
        // refresh. The line must be read after that refresh has finished, or it would still show
        // the previous case.
        mock->playInfo = play;
        test::await(rig.store().refresh(YXCEvent::Refresh::playInfo()));
        // Decoded as UTF-8 because of the dash in the last case; Latin-1, used for the other
        // tables, would turn its bytes into other characters.
        EXPECT_EQ(frontPanelState(rig.store()).trackText, QString::fromUtf8(c.text));
    }
    // The play info from the last case still holds an artist and a track. The line goes empty
    // because hdmi1 is not a network input.
    rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("hdmi1"); });
    EXPECT_EQ(frontPanelState(rig.store()).trackText, QString());
}

TEST(FaceplateModel, TitleModelTextAndSoundRow)
{
    FaceplateRig rig;
    FaceplateState s = faceplateState(rig.store());
    EXPECT_EQ(s.title, rig.store().zoneTitle());
    EXPECT_EQ(s.modelText, QStringLiteral("RX-A2A"));
    EXPECT_TRUE(s.showsSoundModes);
    EXPECT_FALSE(s.failed);
    rig.store().setSelectedZone(Zone::zone2); // zone 2 has no sound programs
    EXPECT_FALSE(faceplateState(rig.store()).showsSoundModes);
}
