// The now-playing panel as a widget: its controls act on the store, it follows the zone's
// mode, the screen reader meets it as the group "Now playing", and its Spotify polling runs
// only while it is on screen, restarting when the sign-in, input or power changes.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/NowPlaying/MacAudioButtons.h"
#include "ui/NowPlaying/NowPlayingButtons.h"
#include "ui/NowPlaying/NowPlayingPanel.h"
#include "ui/NowPlaying/NowPlayingSeekRow.h"
#include "ui/NowPlaying/SeekSlider.h"

#include <QAccessible>
#include <QImage>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;

TEST(NowPlayingPanel, ControlsActAndFollowTheMode)
{
    FaceplateRig rig;
    ReceiverStore &store = rig.store();
    NowPlayingPanel panel(store, nullptr);
    panel.resize(panel.sizeHint());
    panel.show(); // a view follows the store while shown
    // An ASSERT, since the clicks and labels below mean something only while the transport buttons
    // are the ones in use.
    ASSERT_EQ(panel.state().mode, NowPlayingMode::transport);
    // isVisibleTo asks whether the button would show whenever the panel does, so the answer does
    // not depend on the state of the window itself.
    EXPECT_TRUE(panel.playButton().isEnabled() && panel.playButton().isVisibleTo(&panel));
    EXPECT_EQ(panel.playButton().accessibleName(), QStringLiteral("Pause"));
    panel.playButton().click();
    // Read before the turn is finished: the click reaches the store at once, while the button's
    // name and symbol are checked only after the turn, when the panel has caught up.
    EXPECT_EQ(store.playInfo()->playback, QStringLiteral("pause"));
    tw::test::finishTurn();
    EXPECT_EQ(panel.playButton().accessibleName(), QStringLiteral("Play"));
    EXPECT_EQ(panel.playButton().symbol(), QStringLiteral("play.fill"));

    rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("airplay"); });
    tw::test::finishTurn();
    EXPECT_FALSE(panel.playButton().isVisibleTo(&panel));
    // Must stop the test on a mismatch, because the next line indexes the list.
    ASSERT_EQ(panel.macAudioButtons().buttons().size(), 1);
    EXPECT_EQ(panel.macAudioButtons().buttons()[0]->label(), QStringLiteral("Send Computer Audio"));

    rig.editStatus([](ZoneStatus &z) {
        z.input = QStringLiteral("hdmi1");
        z.power = QStringLiteral("standby");
    });
    tw::test::finishTurn();
    // Visibility and enabling are separate: leaving AirPlay brings the button back with the
    // transport mode, and standby on an HDMI input only disables it.
    EXPECT_TRUE(panel.playButton().isVisibleTo(&panel));
    EXPECT_FALSE(panel.playButton().isEnabled());

    // Qt owns and caches the interface, so it is not deleted here.
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(&panel);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Now playing"));
}

TEST(NowPlayingPanel, PollsOnlyOnScreenAndAtOnceWhenItsKeyChanges)
{
    FaceplateRig rig;
    // The first argument is the sign-in, false here and unchanged throughout, so only the input
    // and power can alter the key in this test.
    SpotifyStore spotify(rig.store(), std::make_shared<MockSpotifyService>(false, [] { return std::nullopt; }));
    NowPlayingPanel panel(rig.store(), &spotify);
    // Building the panel starts nothing; the count goes to 1 on show, to 2 on the input change,
    // and stays there once hidden.
    EXPECT_EQ(panel.pollRuns(), 0);
    panel.show();
    EXPECT_EQ(panel.pollRuns(), 1);
    EXPECT_TRUE(panel.isPolling());
    rig.editStatus([](ZoneStatus &z) { z.soundProgram = QStringLiteral("sci-fi"); }); // not in the key
    // Lets the panel handle the edit before the count is read; an unchanged count would otherwise
    // prove nothing.
    tw::test::finishTurn();
    EXPECT_EQ(panel.pollRuns(), 1);
    rig.editStatus([](ZoneStatus &z) { z.input = QStringLiteral("net_radio"); });
    tw::test::finishTurn();
    EXPECT_EQ(panel.pollRuns(), 2);
    panel.hide();
    EXPECT_FALSE(panel.isPolling());
    // Power is part of the key, so this edit would restart the polling of a panel on screen.
    // Hidden, it must leave the count at 2.
    rig.editStatus([](ZoneStatus &z) { z.power = QStringLiteral("standby"); });
    tw::test::finishTurn();
    EXPECT_EQ(panel.pollRuns(), 2);
}

TEST(NowPlayingPanel, SeekSliderTakesNoKeyOrWheelOfItsOwnAndTicksEverySecond)
{
    FaceplateRig rig;
    NowPlayingPanel panel(rig.store(), nullptr);
    NowPlayingSeekRow &row = panel.seekRow();
    EXPECT_EQ(row.timer().interval(), 1000);
    SeekSlider &slider = row.slider();
    EXPECT_EQ(slider.accessibleName(), QStringLiteral("Song position"));
    EXPECT_EQ(slider.toolTip(), QStringLiteral("Drag to seek on this receiver"));
    EXPECT_FALSE(slider.isEnabled()); // no Spotify store: the receiver's position, shown only
    // Kept to show at the end that no key moved the slider itself; an arrow only asks for a nudge
    // through the signal.
    const int before = slider.value();
    int nudges = 0;
    QObject::connect(&slider, &SeekSlider::nudgeRequested, [&](int) { ++nudges; });
    // Qt does not hand key presses to a disabled widget, so the slider is enabled by hand to test
    // its own key handling.
    slider.setEnabled(true);
    // All five keys must be accepted, so that none falls through to a default action, but only
    // Left and Right ask for a nudge, hence the count of 2 below.
    for (int key : {Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Left, Qt::Key_Right}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&slider, &press);
        EXPECT_TRUE(press.isAccepted()) << key;
    }
    // Qt passes an ignored key on to the parent widgets, so an event still unaccepted afterwards
    // was taken by none of them.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &other);
    EXPECT_FALSE(other.isAccepted()); // the window's own key
    EXPECT_EQ(nudges, 2);
    EXPECT_EQ(slider.value(), before);
}

TEST(NowPlayingPanel, PaintsTheDarkBodyInTheTint)
{
    FaceplateRig rig;
    NowPlayingPanel panel(rig.store(), nullptr);
    // Set before the size hint is read, because the hint depends on the scale. The width rounds
    // up: a full width of 301 would give 151 at half scale.
    panel.setScale(0.5);
    panel.resize(panel.sizeHint());
    EXPECT_EQ(panel.width(), int(std::ceil(NowPlayingPanel::kWidth * 0.5)));
    const QImage image = panel.grab().toImage();
    // Samples one point four fifths across and five pixels above the bottom edge; in an image 400
    // wide that is column 320. The checks compare lightness and channels rather than an exact
    // colour, which leaves room for shading.
    const QColor body = image.pixelColor(image.width() * 4 / 5, image.height() - 5);
    EXPECT_LT(body.lightnessF(), 0.2); // the dark body
    EXPECT_GT(body.redF(), body.blueF()); // warm, lit by the amber tint
}

// The transport buttons that cannot act say why to a screen reader, as the position slider
// does; while they can act they say nothing more than their names.
TEST(NowPlayingPanel, DisabledTransportSaysWhy)
{
    FaceplateRig rig;
    NowPlayingPanel panel(rig.store(), nullptr);
    panel.resize(panel.sizeHint());
    panel.show();
    const struct {
        const char *what, *power, *input;
        bool enabled;
        QString reason;
    } cases[] = {
        {"network input", "on", "net_radio", true, QString()},
        {"input without a transport", "on", "hdmi1", false, kTransportUnavailableForInput},
        {"standby", "standby", "net_radio", false, kTransportUnavailableInStandby},
    };
    // One panel passes through the cases in turn, from enabled to disabled and then to another
    // reason, so a reason left over from the case before would be caught.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        rig.editStatus([&c](ZoneStatus &z) {
            z.power = QString::fromLatin1(c.power);
            z.input = QString::fromLatin1(c.input);
        });
        tw::test::finishTurn();
        EXPECT_EQ(panel.state().transportReason, c.reason);
        // The search covers nested children and also finds hidden buttons. The count is asserted
        // so that the loop below cannot pass by checking too few.
        const QList<CircleButton *> buttons = panel.findChildren<CircleButton *>();
        ASSERT_EQ(buttons.size(), 3);
        for (CircleButton *button : buttons) {
            SCOPED_TRACE(button->accessibleName().toStdString());
            EXPECT_EQ(button->isEnabled(), c.enabled);
            // For the enabled case the reason is a null QString, which compares equal to an empty
            // description.
            EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description), c.reason);
        }
    }
}
