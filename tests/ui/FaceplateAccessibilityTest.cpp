// What a screen reader and a keyboard user meet on the faceplate and the front-panel display:
// power and mute are plain buttons named after what a press does, the display's elements come
// in the order they are drawn, and Enter presses a focused button as Space does.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/ContentView.h"
#include "ui/Controls/LampButton.h"
#include "ui/Controls/RoundButton.h"
#include "ui/Faceplate/Faceplate.h"
#include "ui/Faceplate/FaceplateButton.h"
#include "ui/Faceplate/FrontPanelDisplayView.h"
#include "ui/Faceplate/FrontPanelModel.h"
#include "ui/Faceplate/InputRow.h"
#include "ui/Faceplate/PowerMuteColumn.h"
#include "ui/Faceplate/SoundPanel.h"
#include "ui/Faceplate/TrackMarquee.h"
#include "ui/Faceplate/ZoneSwitch.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

struct Window {
    FaceplateRig rig;
    SpotifyStore spotify{rig.store(), std::make_shared<MockSpotifyService>(false, [] { return std::nullopt; })};
    ContentView view{rig.store(), spotify};

    Window()
    {
        view.resize(1152, 768);
        view.show();
        QCoreApplication::processEvents();
    }
    Faceplate &faceplate() { return view.faceplate(); }
};

// "role, name, checkable, checked" as a screen reader gets them.
std::string reading(QWidget &control)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&control);
    if (!a)
        return "nothing";
    return QStringLiteral("%1, %2, %3, %4")
        .arg(a->role() == QAccessible::PushButton ? QStringLiteral("push button")
             : a->role() == QAccessible::CheckBox ? QStringLiteral("check box")
                                                  : QString::number(a->role()))
        .arg(a->text(QAccessible::Name))
        .arg(a->state().checkable ? QStringLiteral("checkable") : QStringLiteral("not checkable"))
        .arg(a->state().checked ? QStringLiteral("checked") : QStringLiteral("not checked"))
        .toStdString();
}

void screenReaderPress(QWidget &control)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&control);
    ASSERT_TRUE(a && a->actionInterface());
    ASSERT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}
} // namespace

// A screen reader hears "Power off, push button" for a receiver that is on, never a checked
// check box whose state contradicts its name; pressing it through the tree acts, and the names
// follow the receiver while the lit look stays.
TEST(FaceplateScreenReader, PowerAndMuteArePlainButtonsNamedAfterTheirAction)
{
    Window w;
    PowerMuteColumn &column = w.faceplate().powerMuteColumn();
    RoundButton &power = column.powerButton();
    RoundButton &mute = column.muteButton();
    EXPECT_EQ(reading(power), "push button, Power off, not checkable, not checked");
    EXPECT_EQ(reading(mute), "push button, Mute, not checkable, not checked");
    EXPECT_TRUE(power.isLit());
    EXPECT_FALSE(mute.isLit());

    // The press action clicks a moment later, as a click on screen looks.
    screenReaderPress(mute);
    EXPECT_TRUE(waitUntil([&] { return mute.isLit(); }));
    EXPECT_EQ(reading(mute), "push button, Unmute, not checkable, not checked");
    screenReaderPress(power);
    EXPECT_TRUE(waitUntil([&] { return !power.isLit(); }));
    EXPECT_EQ(reading(power), "push button, Power on, not checkable, not checked");
    EXPECT_FALSE(power.isLit());
    EXPECT_EQ(w.rig.store().currentStatus()->power, QStringLiteral("standby"));
}

// Enter and the keypad's Enter press every kind of faceplate button as Space does: once each.
TEST(FaceplateKeyboard, EnterPressesTheFocusedButtonAsSpaceDoes)
{
    Window w;
    w.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.view));
    Faceplate &faceplate = w.faceplate();
    QList<FaceplateButton *> favourites = faceplate.inputRow().favouriteButtons();
    ASSERT_FALSE(favourites.isEmpty());
    const struct {
        const char *what;
        QAbstractButton *button;
    } controls[] = {{"power", &faceplate.powerMuteColumn().powerButton()},
                    {"mute", &faceplate.powerMuteColumn().muteButton()},
                    {"favourite input", favourites.first()},
                    {"more inputs", &faceplate.inputRow().moreButton()},
                    {"zone", faceplate.zoneSwitch().buttons().last()},
                    {"lamp", &faceplate.soundPanel().extraBassButton()}};
    for (const auto &c : controls)
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
            c.button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(c.button->hasFocus()) << c.what;
            QSignalSpy clicks(c.button, &QAbstractButton::clicked);
            QTest::keyClick(c.button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(clicks.size(), 1) << c.what << " key " << key;
            EXPECT_FALSE(c.button->isDown()) << c.what;
            finishTurn();
            faceplate.inputRow().moreMenu().hide();
        }
}

// The display's elements reach a screen reader as they are drawn: the lamp row left to right,
// the input-and-volume line (one element), the program, the track line, the format lamps, then
// "Show Controls" at the bottom; each lies below or to the right of the one before.
TEST(FrontPanelScreenReader, ElementsFollowTheDrawnOrder)
{
    FaceplateRig rig;
    rig.editStatus([](ZoneStatus &z) { z.pureDirect = true; });
    FrontPanelDisplayView view(rig.store());
    view.applyScale(0.75);
    view.show();
    finishTurn();
    const FrontPanelState &s = view.state();
    ASSERT_EQ(s.mode, FrontPanelState::Mode::live);
    ASSERT_TRUE(s.showsSignal);
    ASSERT_FALSE(s.functionLamps.isEmpty());

    QStringList expected;
    for (const FrontPanelLamp &lamp : s.zoneLamps + s.functionLamps)
        expected << lamp.accessibleLabel();
    expected << s.lineLabel() << s.programText << s.trackText;
    for (const FrontPanelLamp &lamp : s.formatLamps)
        expected << lamp.accessibleLabel();
    expected << QStringLiteral("Show Controls");

    QAccessibleInterface *display = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(display);
    QStringList heard;
    QRect previous;
    for (int i = 0; i < display->childCount(); ++i) {
        QAccessibleInterface *child = display->child(i);
        if (!child || child->state().invisible)
            continue;
        heard << child->text(QAccessible::Name);
        const QRect r = child->rect();
        if (!previous.isNull()) {
            const bool sameRow = r.top() < previous.bottom() && previous.top() < r.bottom();
            EXPECT_TRUE(sameRow ? r.left() >= previous.right() : r.top() >= previous.bottom())
                << heard.last().toStdString() << " comes after " << heard.value(heard.size() - 2).toStdString();
        }
        previous = r;
    }
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(s.lineLabel().startsWith(QStringLiteral("Input ")));
    EXPECT_TRUE(s.lineLabel().contains(QStringLiteral(", volume ")));
    EXPECT_TRUE(s.lineLabel().contains(QStringLiteral(", format ")));
}
