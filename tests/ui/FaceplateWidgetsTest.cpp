// The faceplate's controls as a user and a screen reader work them, offscreen, over a
// receiver store talking to a fake receiver on loopback: the volume knob never sends above
// the cap, the signal task polls only while a display is visible, and the window's canvas
// scales, swaps to the front-panel display and back.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/ContentView.h"
#include "ui/Faceplate/Faceplate.h"
#include "ui/Faceplate/FaceplateButton.h"
#include "ui/Faceplate/FrontPanelDisplayView.h"
#include "ui/Controls/KnobControl.h"
#include "ui/Controls/LampButton.h"
#include "ui/Controls/ReadingOrder.h"
#include "ui/Faceplate/PowerMuteColumn.h"
#include "ui/Controls/RoundButton.h"
#include "ui/Faceplate/SignalStrip.h"
#include "ui/Faceplate/SignalTask.h"
#include "ui/Faceplate/SoundModeRow.h"
#include "ui/Faceplate/SoundPanel.h"
#include "ui/Faceplate/TrackMarquee.h"
#include "ui/Faceplate/FrontPanelModel.h"
#include "ui/Faceplate/VolumeSection.h"
#include "ui/Faceplate/ZoneSwitch.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QAccessibleValueInterface>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace tw;
using namespace tw::test;

namespace {
// Every dB value the fake receiver was asked to set.
QList<double> sentVolumes(const FakeReceiver &fake)
{
    QList<double> values;
    for (const RecordedRequest &r : fake.requests())
        if (r.command().endsWith(QStringLiteral("/setActualVolume")))
            values << r.queryValue(QStringLiteral("value")).toDouble();
    return values;
}

int signalRequests(const FakeReceiver &fake)
{
    int n = 0;
    for (const RecordedRequest &r : fake.requests())
        n += r.command().endsWith(QStringLiteral("/getSignalInfo")) ? 1 : 0;
    return n;
}

void wheel(QWidget &target, QPoint pixelDelta, QPoint angleDelta)
{
    const QPointF at = QPointF(target.rect().center());
    QWheelEvent event(at, target.mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&target, &event);
}

class LiveReceiver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(real.listening);
        ReceiverStore &s = real.rig.make();
        await(s.start());
        ASSERT_TRUE(s.connection().isConnected());
        real.fake.clearRequests();
    }
    ReceiverStore &store() { return *real.rig.store; }
    // Runs every throttled trailing send and waits until the requests have reached the fake
    // (no new one for 150 ms, at most 3 s).
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            real.rig.time.fireTrailing();
        qsizetype seen = -1;
        QElapsedTimer quiet;
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < 3000) {
            if (real.fake.requests().size() != seen) {
                seen = real.fake.requests().size();
                quiet.start();
            } else if (quiet.elapsed() >= 150) {
                return;
            }
            QTest::qWait(10);
        }
    }

    RealReceiverRig real{QStringLiteral("RX-A3080")};
};
} // namespace

TEST_F(LiveReceiver, KnobNeverSendsAboveTheCapByKeysWheelDragOrScreenReader)
{
    store().settings().setMaxVolumeDB(-30.0);
    VolumeSection section(store());
    section.setCanvasRect(QRectF(QPointF(0, 0), VolumeSection::canvasSizeHint()));
    section.show();
    KnobControl &knob = section.knob();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));

    // Arrow keys do nothing until the knob has focus.
    QTest::keyClick(&knob, Qt::Key_Up);
    EXPECT_TRUE(sentVolumes(real.fake).isEmpty());

    // A drag gives it focus; a fast drag far up and right still ends at the cap.
    const QPoint centre = knob.rect().center();
    QTest::mousePress(&knob, Qt::LeftButton, {}, centre);
    for (int i = 1; i <= 20; ++i)
        QTest::mouseMove(&knob, centre + QPoint(i * 20, -i * 20));
    QTest::mouseRelease(&knob, Qt::LeftButton, {}, centre + QPoint(400, -400));
    EXPECT_TRUE(knob.hasFocus());
    EXPECT_DOUBLE_EQ(knob.value(), -30.0);

    // Held keys: every auto-repeat steps up.
    for (int i = 0; i < 30; ++i)
        QTest::keyPress(&knob, Qt::Key_Up, Qt::NoModifier);
    // Wheel bursts: precise deltas and line events.
    for (int i = 0; i < 30; ++i)
        wheel(knob, QPoint(0, 12), QPoint(0, 120));
    for (int i = 0; i < 30; ++i)
        wheel(knob, QPoint(), QPoint(0, 120));
    // A screen reader sets a value far above the cap.
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(&knob);
    ASSERT_TRUE(access);
    EXPECT_EQ(access->role(), QAccessible::Dial);
    ASSERT_TRUE(access->valueInterface());
    EXPECT_DOUBLE_EQ(access->valueInterface()->minimumStepSize().toDouble(), 0.5);
    access->valueInterface()->setCurrentValue(16.5);
    settle();
    const qsizetype sentBefore = sentVolumes(real.fake).size();
    access->valueInterface()->setCurrentValue(std::nan("")); // not a number: nothing happens
    access->valueInterface()->setCurrentValue(QStringLiteral("loud"));
    settle();
    EXPECT_EQ(sentVolumes(real.fake).size(), sentBefore);

    const QList<double> sent = sentVolumes(real.fake);
    ASSERT_FALSE(sent.isEmpty());
    for (double v : sent)
        EXPECT_LE(v, -30.0);
    // The knob shows the store's value, and says it in words.
    EXPECT_EQ(knob.value(), *store().volumeDB());
    EXPECT_EQ(access->text(QAccessible::Description), QStringLiteral("-30.0 decibels"));

    // Down steps lower it; the wheel turned towards the user lowers too.
    QTest::keyClick(&knob, Qt::Key_Down);
    wheel(knob, QPoint(0, -8), QPoint(0, -120));
    EXPECT_DOUBLE_EQ(*store().volumeDB(), -31.0);
}

TEST_F(LiveReceiver, PowerAndMuteButtonsActAndReadForAScreenReader)
{
    PowerMuteColumn column(store());
    column.setCanvasRect(QRectF(QPointF(0, 0), PowerMuteColumn::canvasSizeHint()));
    column.applyScale(0.75);
    column.show();
    RoundButton &mute = column.muteButton();
    EXPECT_EQ(mute.accessibleName(), QStringLiteral("Mute"));
    QTest::mouseClick(&mute, Qt::LeftButton, {}, mute.rect().center());
    finishTurn();
    EXPECT_TRUE(mute.isLit());
    EXPECT_EQ(mute.accessibleName(), QStringLiteral("Unmute"));
    EXPECT_EQ(mute.symbol(), QStringLiteral("speaker.slash.fill"));
    // A click outside the round face does nothing.
    QTest::mouseClick(&column.powerButton(), Qt::LeftButton, {}, QPoint(1, 1));
    finishTurn();
    EXPECT_EQ(column.powerButton().accessibleName(), QStringLiteral("Power off"));
    QTest::mouseClick(&column.powerButton(), Qt::LeftButton, {}, column.powerButton().rect().center());
    finishTurn();
    EXPECT_EQ(column.powerButton().accessibleName(), QStringLiteral("Power on"));
    EXPECT_FALSE(column.powerButton().isLit());
    // The command crosses a real connection: wait for it, not for a fixed time.
    EXPECT_TRUE(waitUntil([&] { return commandLog(real.fake, false).contains(QStringLiteral("main/setPower?power=standby")); }))
        << commandLog(real.fake, false).join(' ').toStdString();
}

// The footer's status line tells one state at a time: its description (and tooltip) is the
// detail of the state its text shows, never a failure from the state before.
TEST_F(LiveReceiver, StatusLineDescriptionFollowsItsText)
{
    Faceplate faceplate(store());
    faceplate.show();
    QWidget &status = faceplate.statusText();
    auto heard = [&status](QAccessible::Text t) {
        finishTurn();
        return QAccessible::queryAccessibleInterface(&status)->text(t);
    };
    ASSERT_TRUE(waitUntil([&] { return real.rig.time.waiting() == 2; }));

    // A command the receiver refuses: still live, the refusal as the detail.
    real.fake.failWithHttpStatus(500);
    store().toggleMute();
    ASSERT_TRUE(waitUntil([&] { return store().lastError() == QStringLiteral("The receiver answered with HTTP 500."); }));
    real.fake.failWithHttpStatus(0);
    EXPECT_TRUE(heard(QAccessible::Name).contains(QStringLiteral("Live")));
    EXPECT_EQ(heard(QAccessible::Description), QStringLiteral("The receiver answered with HTTP 500."));

    // Then the receiver stops answering: offline, and the detail is why.
    real.fake.setHang(true);
    real.rig.time.releasePoll();
    ASSERT_TRUE(waitUntil([&] { return store().connection().kind == ConnectionState::Kind::failed
                                       && real.rig.time.waiting() == 2; },
                          std::chrono::seconds(10)));
    EXPECT_EQ(heard(QAccessible::Name), QStringLiteral("Offline: The request timed out."));
    EXPECT_EQ(heard(QAccessible::Description), QStringLiteral("The request timed out."));
    // The tooltip stays the last error of a command, as it was shown while live.
    EXPECT_EQ(status.toolTip(), QStringLiteral("The receiver answered with HTTP 500."));
    real.fake.setHang(false);
}

TEST_F(LiveReceiver, SignalPollingRunsEveryTwoSecondsOnlyWhileADisplayIsVisible)
{
    SignalTask task(store(), real.rig.time.sleep());
    // No display on screen: nothing is fetched.
    task.start();
    QTest::qWait(20);
    EXPECT_EQ(signalRequests(real.fake), 0);

    SignalStrip strip(store());
    strip.placeStrip(QRectF(0, 0, 1000, 52));
    strip.show();
    ASSERT_TRUE(waitUntil([&] { return signalRequests(real.fake) == 1; }));
    // The strip reads the receiver's Dolby signal at 48 kHz and lights DOLBY.
    ASSERT_TRUE(waitUntil([&] { return strip.values().format == QStringLiteral("Dolby Digital Plus"); }));
    EXPECT_EQ(strip.values().sampleRate, QStringLiteral("48 kHz"));
    EXPECT_EQ(strip.values().lights, QSet<FormatLight>{FormatLight::dolby});
    EXPECT_EQ(strip.accessibleName(),
              QString::fromUtf8("Signal, format Dolby Digital Plus, sample rate 48 kHz, bit depth \u2014"));

    // The next request waits for the 2-second sleep.
    QTest::qWait(20);
    EXPECT_EQ(signalRequests(real.fake), 1);
    EXPECT_EQ(real.rig.time.requested().back(), SignalTask::kInterval);
    real.rig.time.releaseOnly(SignalTask::kInterval);
    ASSERT_TRUE(waitUntil([&] { return signalRequests(real.fake) == 2; }));

    // Standby changes the task's identity; the new task ends without a request.
    const int runs = task.runs();
    store().togglePower();
    EXPECT_GT(task.runs(), runs);
    real.rig.time.releaseOnly(SignalTask::kInterval);
    QTest::qWait(50);
    EXPECT_EQ(signalRequests(real.fake), 2);

    // A reply still on the wire when the display goes away is dropped.
    store().togglePower();
    real.fake.setDelay(std::chrono::milliseconds(150));
    ASSERT_TRUE(waitUntil([&] { return store().signalTaskID() == QStringLiteral("main-true"); }));
    strip.hide();
    task.stop();
    QTest::qWait(400);
    EXPECT_FALSE(store().signalInfo());
    const int after = signalRequests(real.fake);
    real.rig.time.releaseOnly(SignalTask::kInterval, 3);
    QTest::qWait(50);
    EXPECT_EQ(signalRequests(real.fake), after);
}

TEST(ContentViewTest, CanvasScalesSwapsToTheFrontPanelAndBack)
{
    FaceplateRig rig;
    SpotifyStore spotify(rig.store(), std::make_shared<MockSpotifyService>(false, [] { return std::nullopt; }));
    ContentView view(rig.store(), spotify);
    struct Case {
        QSize size;
        QRect canvas;
    };
    const Case cases[] = {{{960, 640}, {0, 0, 960, 640}}, {{1152, 768}, {0, 0, 1152, 768}}, {{2000, 800}, {400, 0, 1200, 800}}};
    view.show();
    for (const Case &c : cases) {
        view.resize(c.size);
        QCoreApplication::processEvents();
        EXPECT_EQ(view.canvas().geometry(), c.canvas) << c.size.width();
        EXPECT_EQ(view.faceplate().size(), c.canvas.size());
    }
    // The strip is on screen and marks itself visible; the front panel replaces it.
    EXPECT_TRUE(rig.store().signalStripVisible());
    rig.store().settings().setFrontPanelDisplay(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.frontPanel().isVisible());
    EXPECT_FALSE(view.faceplate().isVisible());
    EXPECT_FALSE(rig.store().signalStripVisible());
    EXPECT_TRUE(rig.store().frontPanelVisible());
    // Escape returns to the faceplate and writes the setting.
    QTest::keyClick(&view.frontPanel(), Qt::Key_Escape);
    EXPECT_FALSE(rig.store().settings().frontPanelDisplay());
    finishTurn();
    EXPECT_TRUE(view.faceplate().isVisible());
    // Closing the window leaves no signal display marked visible.
    view.hide();
    EXPECT_FALSE(rig.store().signalStripVisible());
    EXPECT_FALSE(rig.store().frontPanelVisible());
}

TEST(ContentViewTest, TheZoneSwitchDrivesTheWholeFaceplate)
{
    FaceplateRig rig;
    SpotifyStore spotify(rig.store(), std::make_shared<MockSpotifyService>(false, [] { return std::nullopt; }));
    ContentView view(rig.store(), spotify);
    view.resize(1152, 768);
    view.show();
    QSignalSpy titles(&view, &ContentView::titleChanged);
    Faceplate &faceplate = view.faceplate();
    ZoneSwitch &zones = faceplate.zoneSwitch();
    ASSERT_EQ(zones.buttons().size(), 2);
    FaceplateButton *zone2 = zones.buttons()[1];
    EXPECT_EQ(zone2->accessibleName(), QStringLiteral("Zone 2"));
    QTest::mouseClick(zone2, Qt::LeftButton, {}, zone2->rect().center());
    EXPECT_EQ(rig.store().selectedZone(), Zone::zone2);
    finishTurn();
    EXPECT_TRUE(zone2->isChecked());
    EXPECT_FALSE(zones.buttons()[0]->isChecked());
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles.last().first().toString(), rig.store().zoneTitle());
    // Zone 2 has no sound programs: the sound-mode row goes.
    QCoreApplication::processEvents();
    EXPECT_FALSE(faceplate.soundModeRow().isVisible());
    EXPECT_TRUE(faceplate.soundPanel().isVisible());
    // The sound panel follows: zone 2 offers tone and extra bass but no subwoofer.
    EXPECT_EQ(faceplate.soundPanel().knobs().size(), 2);
    LampButton &extraBass = faceplate.soundPanel().extraBassButton();
    EXPECT_TRUE(extraBass.isVisible());
    QTest::mouseClick(&extraBass, Qt::LeftButton, {}, extraBass.rect().center());
    finishTurn();
    EXPECT_TRUE(extraBass.isChecked());
    EXPECT_EQ(extraBass.accessibleDescription(), QStringLiteral("On"));
}

TEST(TrackMarqueeTest, ScrollsOnlyWhenTooLongAndRestartsForANewText)
{
    TrackMarquee marquee;
    double now = 100.0;
    marquee.setClock([&] { return now; });
    marquee.setCanvasRect(QRectF(0, 0, 300, 44));
    marquee.setText(QStringLiteral("Short"));
    EXPECT_FALSE(marquee.isScrolling());

    marquee.setText(QStringLiteral("A track line much too long for three hundred points of display"));
    const double overflow = marquee.overflow();
    ASSERT_GT(overflow, 0);
    EXPECT_TRUE(marquee.isScrolling());
    now += 3.0;
    EXPECT_DOUBLE_EQ(marquee.currentShift(), MarqueeMotion::shift(overflow, 3.0));
    EXPECT_GT(marquee.currentShift(), 0);
    // A new track starts its cycle with the rest at the start.
    marquee.setText(QStringLiteral("Another track line much too long for three hundred points"));
    EXPECT_DOUBLE_EQ(marquee.currentShift(), 0.0);
    now += 2.5;
    EXPECT_GT(marquee.currentShift(), 0);
    // With motion reduced the line stands still.
    marquee.setReduceMotion(true);
    EXPECT_FALSE(marquee.isScrolling());
    EXPECT_DOUBLE_EQ(marquee.currentShift(), 0.0);
    EXPECT_EQ(marquee.accessibleName(), marquee.text());
}

TEST(TrackMarqueeTest, AScrollingLineSlidesByWholeDevicePixels)
{
    // A frame of the scrolling line is the line at rest moved towards the leading edge by the
    // shift in whole device pixels, at either pixel ratio.
    for (const double ratio : {1.0, 2.0}) {
        TrackMarquee marquee;
        double now = 100.0;
        marquee.setClock([&] { return now; });
        marquee.setCanvasRect(QRectF(0, 0, 300, 44));
        marquee.applyScale(0.75);
        marquee.setText(QStringLiteral("A track line much too long for three hundred points of display"));
        ASSERT_TRUE(marquee.isScrolling());
        const auto frame = [&] {
            QImage image(marquee.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            marquee.render(&image);
            return image;
        };
        const QImage rest = frame();
        now += MarqueeMotion::kLeadRest + 1.0;
        const QImage moved = frame();
        const int pixels = int(std::lround(marquee.currentShift() * marquee.canvasScale() * ratio));
        ASSERT_GT(pixels, 0);
        int lit = 0;
        int differing = 0;
        for (int y = 0; y < rest.height(); ++y)
            for (int x = 0; x + pixels < rest.width(); ++x) {
                lit += qAlpha(rest.pixel(x + pixels, y)) > 0 ? 1 : 0;
                differing += moved.pixel(x, y) != rest.pixel(x + pixels, y) ? 1 : 0;
            }
        EXPECT_GT(lit, 0) << ratio;
        EXPECT_EQ(differing, 0) << ratio;
    }
}

namespace {
QString stopName(QWidget *stop)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(stop);
    return a ? a->text(QAccessible::Name) : QString();
}

QStringList stopNames(const QList<QWidget *> &stops)
{
    QStringList names;
    for (QWidget *stop : stops)
        names.append(stopName(stop));
    return names;
}
} // namespace

// Tab follows the faceplate as it reads: the now-playing panel, volume, power and mute, the
// inputs, the zone switch, then the sound row; every stop is named, and the order is the same
// after a zone switch rebuilt the rows (the sound-mode buttons stay ahead of the sound panel).
TEST(FaceplateTabOrder, FollowsReadingOrderAndStaysTheSame)
{
    FaceplateRig rig;
    SpotifyStore spotify(rig.store(), std::make_shared<MockSpotifyService>(false, [] { return std::nullopt; }));
    ContentView view(rig.store(), spotify);
    view.resize(1152, 768);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QCoreApplication::processEvents();

    const QList<QWidget *> stops = readingOrder(view);
    const QStringList names = stopNames(stops);
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_FALSE(names[i].isEmpty()) << "stop " << i << " " << stops[i]->metaObject()->className();
    const auto at = [&](const QString &name) { return names.indexOf(name); };
    Faceplate &faceplate = view.faceplate();
    const auto indexOf = [&](QWidget *w) { return stops.indexOf(w); };
    ASSERT_GE(at(QStringLiteral("Volume")), 0) << names.join(QStringLiteral(" | ")).toStdString();
    EXPECT_LT(at(QStringLiteral("Volume")), indexOf(&faceplate.powerMuteColumn().powerButton()));
    EXPECT_LT(indexOf(&faceplate.powerMuteColumn().powerButton()), indexOf(&faceplate.powerMuteColumn().muteButton()));
    EXPECT_LT(indexOf(&faceplate.powerMuteColumn().muteButton()), indexOf(faceplate.zoneSwitch().buttons()[0]))
        << names.join(QStringLiteral(" | ")).toStdString();
    EXPECT_LT(indexOf(faceplate.zoneSwitch().buttons()[1]), indexOf(&faceplate.soundPanel().extraBassButton()));
    ASSERT_FALSE(faceplate.soundModeRow().findChildren<FaceplateButton *>().isEmpty());
    for (FaceplateButton *mode : faceplate.soundModeRow().findChildren<FaceplateButton *>())
        if (mode->isVisible()) {
            EXPECT_GT(indexOf(mode), indexOf(faceplate.zoneSwitch().buttons()[1]));
            EXPECT_LT(indexOf(mode), indexOf(&faceplate.soundPanel().extraBassButton()));
        }

    // Tab and Shift+Tab walk that order.
    stops[0]->setFocus(Qt::TabFocusReason);
    for (qsizetype i = 1; i < std::min<qsizetype>(stops.size(), 12); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), stops[i]) << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), stops[10]);

    // Zone 2 and back: the same stops in the same order.
    rig.store().setSelectedZone(Zone::zone2);
    QCoreApplication::processEvents();
    rig.store().setSelectedZone(Zone::main);
    QCoreApplication::processEvents();
    EXPECT_EQ(stopNames(readingOrder(view)), names);
}
