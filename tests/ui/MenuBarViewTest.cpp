// The tray panel as a widget: its volume slider works in decibels for a screen reader, held
// to the cap, and the computer-audio row appears with its divider while there is a session
// or the zone is on AirPlay.
#include "FaceplateTestSupport.h"

#include "automation/APIController.h"
#include "ui/Controls/HardwareButton.h"
#include "ui/Tray/MacAudioMenuRow.h"
#include "ui/Tray/MenuBarView.h"
#include "ui/Controls/PanelSlider.h"

#include <QAccessible>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;
using tw::test::finishTurn;

TEST(MenuBarView, VolumeSliderSpeaksDecibelsAndTogglesFollowTheStore)
{
    FaceplateRig rig;
    QTemporaryDir dir;
    QSettings defaults(dir.filePath(QStringLiteral("api.conf")), QSettings::IniFormat);
    APIController api(rig.store(), defaults);
    MenuBarView view(rig.store(), api);
    view.show(); // the panel follows the store while it is open

    QAccessibleInterface *slider = QAccessible::queryAccessibleInterface(&view.volumeSlider());
    ASSERT_TRUE(slider && slider->valueInterface());
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Name), QStringLiteral("Volume"));
    EXPECT_EQ(slider->text(QAccessible::Description), QStringLiteral("-32.5 dB"));
    EXPECT_EQ(slider->valueInterface()->currentValue().toDouble(), -32.5);
    EXPECT_EQ(slider->valueInterface()->minimumValue().toDouble(), -80.5);
    EXPECT_EQ(slider->valueInterface()->maximumValue().toDouble(), -20.0);
    EXPECT_EQ(slider->valueInterface()->minimumStepSize().toDouble(), 0.5);
    slider->valueInterface()->setCurrentValue(-45.2); // onto the grid
    EXPECT_EQ(rig.store().volumeDB(), -45.0);
    finishTurn();
    EXPECT_EQ(slider->text(QAccessible::Description), QStringLiteral("-45.0 dB"));
    slider->valueInterface()->setCurrentValue(0.0); // above the cap: held to it
    EXPECT_EQ(rig.store().volumeDB(), -20.0);

    EXPECT_TRUE(view.powerButton().isChecked());
    view.powerButton().click();
    EXPECT_EQ(rig.store().currentStatus()->power, QStringLiteral("standby"));
    finishTurn();
    EXPECT_FALSE(view.powerButton().isChecked());

    EXPECT_TRUE(view.macAudioRow().isHidden());
    rig.editStatus([](ZoneStatus &z) {
        z.power = QStringLiteral("on");
        z.input = QStringLiteral("airplay");
    });
    finishTurn();
    EXPECT_FALSE(view.macAudioRow().isHidden());
    ASSERT_EQ(view.macAudioRow().buttons().size(), 1);
    EXPECT_EQ(view.macAudioRow().buttons()[0]->text(), QStringLiteral("Send Computer Audio"));
}
