// The tray panel's values over the fixture receiver: the capped volume block, the header and
// zones, power and mute, and what choosing an input does to the computer-audio session.
#include "FaceplateTestSupport.h"

#include "automation/APIController.h"
#include "macaudio/MacAudioForwarder.h"
#include "ui/Tray/MenuBarModel.h"

#include "store/SettingsDomain.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;

namespace {
struct ApiRig {
    QTemporaryDir dir;
    std::unique_ptr<SettingsFile> defaults{openSettingsFile(dir.filePath(QStringLiteral("api.conf")))};
};

void setVolume(FaceplateRig &rig, double dB)
{
    rig.editStatus([dB](ZoneStatus &z) { z.actualVolume = ActualVolume{QStringLiteral("db"), dB, QStringLiteral("dB")}; });
}
} // namespace

TEST(MenuBarModel, VolumeRunsOverTheGridUpToTheCap)
{
    struct Case {
        double cap, volume;
        double upper, value;
        const char *readout, *capLine;
    };
    const Case cases[] = {
        {-20.0, -32.5, -20.0, -32.5, "-32.5 dB", "Capped at -20.0 dB"},
        {-20.0, -35.25, -20.0, -35.25, "-35.5 dB", "Capped at -20.0 dB"}, // halves away from zero
        {-20.0, -35.2, -20.0, -35.2, "-35.0 dB", "Capped at -20.0 dB"},
        {-20.2, -30.0, -20.5, -30.0, "-30.0 dB", "Capped at -20.0 dB"},   // the line rounds the setting
        {-20.0, -10.0, -20.0, -20.0, "-10.0 dB", "Capped at -20.0 dB"},   // set at the receiver above the cap
        {-90.0, -80.5, -80.5, -80.5, "-80.5 dB", "Capped at -90.0 dB"},   // a cap below the grid's floor
        {40.0, 0.0, 16.5, 0.0, "0.0 dB", "Capped at 40.0 dB"},
    };
    FaceplateRig rig;
    ApiRig api;
    APIController controller(rig.store(), *api.defaults);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cap);
        rig.store().settings().setMaxVolumeDB(c.cap);
        setVolume(rig, c.volume);
        const auto volume = menuBarState(rig.store(), controller).volume;
        ASSERT_TRUE(volume);
        EXPECT_EQ(volume->minimum, -80.5);
        EXPECT_EQ(volume->step, 0.5);
        EXPECT_EQ(volume->upperBound, c.upper);
        EXPECT_EQ(volume->value, c.value);
        EXPECT_EQ(volume->readout, QString::fromLatin1(c.readout));
        EXPECT_EQ(volume->capLine, QString::fromLatin1(c.capLine));
    }
    // No scale for the zone: no volume block.
    rig.editFeatures([](ZoneFeatures &zone) { zone.rangeStep.clear(); });
    EXPECT_FALSE(menuBarState(rig.store(), controller).volume);
}

TEST(MenuBarModel, HeaderZonesSwitchesAndInputs)
{
    FaceplateRig rig;
    ApiRig api;
    APIController controller(rig.store(), *api.defaults);
    MenuBarState s = menuBarState(rig.store(), controller);
    EXPECT_EQ(s.title, rig.store().zoneTitle());
    ASSERT_EQ(s.zones.size(), 2);
    EXPECT_EQ(s.zones[0], (MenuBarZone{Zone::main, QStringLiteral("Den"), true}));
    EXPECT_EQ(s.zones[1].zone, Zone::zone2);
    EXPECT_EQ(s.statusLine, rig.store().statusLine());
    EXPECT_EQ(s.apiStatus, QStringLiteral("API off"));
    EXPECT_TRUE(s.scenes.isEmpty());
    EXPECT_FALSE(s.inputs.isEmpty());
    rig.editStatus([](ZoneStatus &z) {
        z.power = QStringLiteral("on");
        z.mute = std::nullopt; // not reported: off
        z.input = QStringLiteral("hdmi1");
    });
    s = menuBarState(rig.store(), controller);
    EXPECT_TRUE(s.powerOn);
    EXPECT_FALSE(s.muted);
    EXPECT_EQ(s.selectedInput, QStringLiteral("hdmi1"));

    // Another input while the computer's audio streams: the session stops naming it first.
    rig.store().macAudio().setState(MacAudioForwarder::State::streaming());
    chooseMenuBarInput(rig.store(), QStringLiteral("tuner"));
    EXPECT_EQ(rig.store().currentStatus()->input, QStringLiteral("tuner"));
    EXPECT_EQ(rig.store().macAudio().state(), MacAudioForwarder::State::idle());
    EXPECT_EQ(rig.store().macAudio().note(), QStringLiteral("Stopped: you chose Tuner."));
    // AirPlay starts a session instead of switching the input itself.
    chooseMenuBarInput(rig.store(), QStringLiteral("airplay"));
    EXPECT_NE(rig.store().macAudio().state(), MacAudioForwarder::State::idle());
}
