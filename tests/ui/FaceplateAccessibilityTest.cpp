// What a screen reader and a keyboard user meet on the faceplate and the front-panel display:
// power and mute are plain buttons named after what a press does, the display's elements come
// in the order they are drawn, and Enter presses a focused button as Space does.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/ContentView.h"
#include "ui/Controls/KnobControl.h"
#include "ui/Controls/LampButton.h"
#include "ui/Controls/RoundButton.h"
#include "ui/Faceplate/ChoiceStrip.h"
#include "ui/Faceplate/Faceplate.h"
#include "ui/Faceplate/FaceplateButton.h"
#include "ui/Faceplate/FrontPanelDisplayView.h"
#include "ui/Faceplate/FrontPanelModel.h"
#include "ui/Faceplate/InputRow.h"
#include "ui/Faceplate/PowerMuteColumn.h"
#include "ui/Faceplate/SoundModeRow.h"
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

// Every knob reads and is set in decibels on a 0.5 dB grid, the tone knobs too (they turn in
// the receiver's half-decibel steps); while a level is unknown a screen reader gets no value at
// all, only "Unknown", never a level of 0.
TEST(FaceplateScreenReader, KnobsSpeakDecibelsAndNoValueWhileUnknown)
{
    Window w;
    Faceplate &faceplate = w.faceplate();
    auto valueOf = [](QWidget &knob) { return QAccessible::queryAccessibleInterface(&knob)->valueInterface(); };
    auto knobNamed = [&faceplate](const char *name) { return faceplate.findChild<KnobControl *>(QLatin1String(name)); };

    // The fixture's zone: volume -32.5 dB, Bass +2.0 dB, Treble -1.0 dB, Subwoofer +1.5 dB.
    const struct {
        const char *knob;
        double value;
        double lo, hi;
        QString description;
    } knobs[] = {
        {"volumeKnob", -32.5, -80.5, 16.5, QStringLiteral("-32.5 decibels")},
        {"bassKnob", 2.0, -6.0, 6.0, QStringLiteral("+2.0 dB")},
        {"trebleKnob", -1.0, -6.0, 6.0, QStringLiteral("-1.0 dB")},
        {"subwooferKnob", 1.5, -6.0, 6.0, QStringLiteral("+1.5 dB")},
    };
    for (const auto &k : knobs) {
        SCOPED_TRACE(k.knob);
        KnobControl *knob = knobNamed(k.knob);
        ASSERT_TRUE(knob);
        QAccessibleValueInterface *value = valueOf(*knob);
        ASSERT_TRUE(value);
        EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), k.value);
        EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), k.lo);
        EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), k.hi);
        EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 0.5);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(knob)->text(QAccessible::Description), k.description);
    }

    // A value set through the interface is decibels: -1.5 dB is three half steps down.
    valueOf(*knobNamed("bassKnob"))->setCurrentValue(-1.5);
    EXPECT_EQ(w.rig.store().toneLevel(EditControl::bass), -3);
    finishTurn();
    EXPECT_DOUBLE_EQ(valueOf(*knobNamed("bassKnob"))->currentValue().toDouble(), -1.5);
    valueOf(*knobNamed("subwooferKnob"))->setCurrentValue(4.0);
    EXPECT_EQ(w.rig.store().toneLevel(EditControl::subwoofer), 8);

    // Levels the receiver does not report: no value, only the word.
    Window unknown;
    unknown.rig.editStatus([](ZoneStatus &z) {
        z.volume.reset();
        z.actualVolume.reset();
        z.toneControl.reset();
    });
    finishTurn();
    for (const char *name : {"volumeKnob", "trebleKnob"}) {
        SCOPED_TRACE(name);
        auto *knob = unknown.faceplate().findChild<KnobControl *>(QLatin1String(name));
        ASSERT_TRUE(knob);
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(knob);
        EXPECT_EQ(access->text(QAccessible::Description), QStringLiteral("Unknown"));
        EXPECT_EQ(access->valueInterface(), nullptr);
    }
}

// "More inputs" and "All sound programs", checked while the current choice sits in their menu,
// say which choice that is; unchecked they add nothing.
TEST(FaceplateScreenReader, MenuButtonsSayWhichChoiceLightsThem)
{
    Window w;
    QWidget &inputs = w.faceplate().inputRow().moreButton();
    QWidget &programs = w.faceplate().soundModeRow().strip().moreButton();
    const struct {
        const char *what, *input, *program;
        bool checked;
        QString inputsHeard, programsHeard;
    } cases[] = {
        {"choices in the menus", "hdmi3", "munich", true, QStringLiteral("Current input: HDMI3"),
         QStringLiteral("Current sound program: Hall in Munich")},
        {"favourites", "spotify", "straight", false, QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        w.rig.editStatus([&c](ZoneStatus &z) {
            z.input = QString::fromLatin1(c.input);
            z.soundProgram = QString::fromLatin1(c.program);
        });
        finishTurn();
        for (const auto &[button, heard] : {std::pair{&inputs, c.inputsHeard}, std::pair{&programs, c.programsHeard}}) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(button);
            SCOPED_TRACE(a->text(QAccessible::Name).toStdString());
            EXPECT_EQ(a->state().checked, c.checked);
            EXPECT_EQ(a->text(QAccessible::Description), heard);
        }
    }
}
