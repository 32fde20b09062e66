// Views follow the store only while shown and at most once per turn of the event loop: a hidden
// view does nothing for any number of store notifications, and refreshes once when shown
// again, before it paints, with what the store holds then; a burst of input in one turn keeps
// every step and never shows more than the cap.
#include "FaceplateTestSupport.h"

#include "ui/Controls/KnobControl.h"
#include "ui/Controls/ShownRefresh.h"
#include "ui/Faceplate/SoundPanel.h"
#include "ui/Faceplate/VolumeSection.h"
#include "ui/StoreWatch.h"

#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {
// Input delivered straight to the knob, as within one turn of the event loop (nothing queued
// runs in between).
void press(KnobControl &knob, Qt::Key key)
{
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack. postEvent would need one from the heap and would leave the turn.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&knob, &event);
}

// A mouse wheel passes an empty pixelDelta, a trackpad passes both. The angle is in eighths of a
// degree, with 120 for one notch.
void wheel(KnobControl &knob, QPoint pixelDelta, QPoint angleDelta)
{
    const QPointF at = QPointF(knob.rect().center());
    QWheelEvent event(at, knob.mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&knob, &event);
}

// A widget that notes, at each refresh, whether it was visible then.
struct CountingView {
    QWidget widget;
    int refreshes = 0;
    int hiddenRefreshes = 0;
    void refresh()
    {
        ++refreshes;
        hiddenRefreshes += widget.isVisible() ? 0 : 1;
    }
};
} // namespace

TEST(ShownRefresh, AHiddenViewWaitsUntilShownAndThenRefreshesOnce)
{
    FaceplateRig rig;
    CountingView view;
    // The callback holds a reference to the view, and the rig is declared first so that the store
    // outlives the watching widget.
    watchStore(rig.store(), &view.widget, [&view] { view.refresh(); });
    view.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view.widget));
    QCoreApplication::processEvents();
    // Showing the view may itself cause refreshes. They are let through first and the count is
    // reset, so only the edits below are counted.
    view.refreshes = 0;

    // Each edit sets a different volume, so all twenty are real changes.
    for (int i = 0; i < 20; ++i)
        rig.editStatus([i](ZoneStatus &s) { s.volume = 50 + i; });
    EXPECT_EQ(view.refreshes, 0) << "shown: follows later in the same turn";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view.refreshes, 1) << "twenty notifications in one turn, one refresh";

    view.widget.hide();
    for (int i = 0; i < 20; ++i)
        rig.editStatus([i](ZoneStatus &s) { s.volume = 80 + i; });
    // The settings are changed as well as the status, so both kinds of notification meet the
    // hidden view.
    rig.store().settings().setMaxVolumeDB(-12.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.refreshes, 1) << "a hidden view costs nothing";

    // No events are processed between this line and the check, so the refresh has to happen inside
    // show(). The next check shows that none was left in the queue as well.
    view.widget.show();
    EXPECT_EQ(view.refreshes, 2) << "shown again: refreshed once, at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(view.refreshes, 2);
    EXPECT_EQ(view.hiddenRefreshes, 0);

    // Shown with nothing missed: no refresh.
    view.widget.hide();
    view.widget.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.refreshes, 2);
}

TEST(ShownRefresh, ABurstOfInputInOneTurnKeepsEveryStepAndNeverPassesTheCap)
{
    struct Case {
        const char *name;
        std::function<void(KnobControl &)> up;
        std::function<void(KnobControl &)> down;
    };
    // Each entry has to move the knob by one step of 0.5 dB per call. For the trackpad 8 pixels
    // make that step, although its angle of 24 is only a fifth of a notch.
    const QList<Case> cases{
        {"arrow keys", [](KnobControl &k) { press(k, Qt::Key_Up); }, [](KnobControl &k) { press(k, Qt::Key_Down); }},
        {"wheel lines", [](KnobControl &k) { wheel(k, {}, {0, 120}); }, [](KnobControl &k) { wheel(k, {}, {0, -120}); }},
        {"trackpad", [](KnobControl &k) { wheel(k, {0, 8}, {0, 24}); }, [](KnobControl &k) { wheel(k, {0, -8}, {0, -24}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FaceplateRig rig;
        // The cap lies 4 dB above the starting volume of -30, which leaves room for eight steps.
        rig.store().settings().setMaxVolumeDB(-26.0);
        rig.editStatus([](ZoneStatus &s) { s.actualVolume = ActualVolume{QStringLiteral("db"), -30.0, QStringLiteral("dB")}; });
        VolumeSection section(rig.store());
        section.setCanvasRect(QRectF(QPointF(0, 0), VolumeSection::canvasSizeHint()));
        CountingView watcher;
        // A second view of the same store counts the refreshes that the burst causes elsewhere.
        watchStore(rig.store(), &watcher.widget, [&watcher] { watcher.refresh(); });
        section.show();
        watcher.widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
        QCoreApplication::processEvents();
        KnobControl &knob = section.knob();
        ASSERT_DOUBLE_EQ(knob.value(), -30.0);
        watcher.refreshes = 0;

        for (int i = 0; i < 5; ++i)
            c.up(knob);
        EXPECT_DOUBLE_EQ(knob.value(), -27.5) << "five steps of 0.5 dB in one turn";
        // The store already holds the new volume within the same turn, before any refresh has run.
        EXPECT_DOUBLE_EQ(*rig.store().volumeDB(), -27.5);
        // From -27.5 three steps reach the cap, and the other 17 must have no effect.
        for (int i = 0; i < 20; ++i) {
            c.up(knob);
            ASSERT_LE(knob.value(), -26.0) << "never above the cap, not even before the refresh";
        }
        EXPECT_DOUBLE_EQ(knob.value(), -26.0);
        // Three steps down from -26.0 give -27.5. Had the surplus steps been stored up, the knob
        // would still stand at the cap.
        for (int i = 0; i < 3; ++i)
            c.down(knob);
        EXPECT_DOUBLE_EQ(knob.value(), -27.5) << "steps down from the capped value";
        EXPECT_EQ(watcher.refreshes, 0);

        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(watcher.refreshes, 1) << "the whole burst: one refresh";
        // The refresh takes its value from the store, so a store that lagged behind the input
        // would move the knob back here.
        EXPECT_DOUBLE_EQ(knob.value(), -27.5);
        EXPECT_EQ(section.state().readoutNumber(), QStringLiteral("-27.5"));
    }
}

TEST(ShownRefresh, ABurstOnAToneKnobKeepsEveryStepWithinItsRange)
{
    FaceplateRig rig;
    SoundPanel panel(rig.store());
    panel.setCanvasRect(QRectF(0, 0, 900, SoundPanel::kCanvasHeight));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QCoreApplication::processEvents();
    ASSERT_FALSE(panel.knobs().isEmpty());
    // The first knob is the bass, which the last check confirms by reading that level from the
    // store.
    KnobControl &bass = *panel.knobs().front();
    const KnobRange range = bass.range();
    const double start = bass.value();

    for (int i = 0; i < 3; ++i)
        press(bass, Qt::Key_Up);
    // The minimum covers a starting value less than three steps below the upper end.
    EXPECT_DOUBLE_EQ(bass.value(), std::min(range.hi, start + 3 * range.step));
    // Far more presses than the range has steps, so the knob has to stop exactly at the upper end.
    // The refresh afterwards must leave it there.
    for (int i = 0; i < 200; ++i)
        press(bass, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(bass.value(), range.hi);
    QCoreApplication::sendPostedEvents();
    EXPECT_DOUBLE_EQ(bass.value(), range.hi);
    EXPECT_EQ(double(*rig.store().toneLevel(EditControl::bass)), range.hi);
}

TEST(ShownRefresh, AKnobShownAgainShowsTheStoreOfThatMoment)
{
    FaceplateRig rig;
    VolumeSection section(rig.store());
    section.setCanvasRect(QRectF(QPointF(0, 0), VolumeSection::canvasSizeHint()));
    section.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
    rig.editStatus([](ZoneStatus &s) { s.actualVolume = ActualVolume{QStringLiteral("db"), -40.0, QStringLiteral("dB")}; });
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(section.knob().value(), -40.0);

    section.hide();
    // Changed while hidden: the knob must keep -40.0 even after the events have been processed.
    rig.editStatus([](ZoneStatus &s) { s.actualVolume = ActualVolume{QStringLiteral("db"), -25.5, QStringLiteral("dB")}; });
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(section.knob().value(), -40.0) << "hidden: left as it was";
    // The check follows without processing events, so the new value has to be taken over during
    // show() itself.
    section.show();
    EXPECT_DOUBLE_EQ(section.knob().value(), -25.5) << "current before its first paint";
}
