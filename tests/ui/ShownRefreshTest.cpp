// Views follow the store only while shown: a hidden view does nothing for any number of store
// notifications, and refreshes once when shown again, before it paints, with what the store
// holds then.
#include "FaceplateTestSupport.h"

#include "ui/Controls/KnobControl.h"
#include "ui/Controls/ShownRefresh.h"
#include "ui/Faceplate/VolumeSection.h"
#include "ui/StoreWatch.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {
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
    watchStore(rig.store(), &view.widget, [&view] { view.refresh(); });
    view.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view.widget));
    QCoreApplication::processEvents();
    view.refreshes = 0;

    rig.editStatus([](ZoneStatus &s) { s.volume = 50; });
    EXPECT_EQ(view.refreshes, 1) << "shown: follows at once";

    view.widget.hide();
    for (int i = 0; i < 20; ++i)
        rig.editStatus([i](ZoneStatus &s) { s.volume = 80 + i; });
    rig.store().settings().setMaxVolumeDB(-12.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.refreshes, 1) << "a hidden view costs nothing";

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
    rig.editStatus([](ZoneStatus &s) { s.actualVolume = ActualVolume{QStringLiteral("db"), -25.5, QStringLiteral("dB")}; });
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(section.knob().value(), -40.0) << "hidden: left as it was";
    section.show();
    EXPECT_DOUBLE_EQ(section.knob().value(), -25.5) << "current before its first paint";
}
