// The device picker over the fixture service: showing it loads the devices; rows are named by
// their devices and the target is checked; choosing a row moves the choice and closes the
// picker at once; Refresh is reachable by its name.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/SpotifyBrowser/SpotifyDevicePicker.h"
#include "ui/SpotifyBrowser/SpotifyDeviceRow.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;

TEST(SpotifyDevicePicker, LoadsOnShowingAndChoosingCloses)
{
    FaceplateRig rig;
    SpotifyStore spotify(rig.store(), std::make_shared<MockSpotifyService>(true, [] { return std::nullopt; }));
    int closed = 0;
    SpotifyDevicePicker picker(spotify, [&closed] { ++closed; });
    EXPECT_TRUE(picker.rows().isEmpty());

    picker.show();
    ASSERT_TRUE(QTest::qWaitFor([&picker] { return picker.rows().size() == 2; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&spotify] { return !spotify.loadingDevices(); }, 3000));
    const QList<SpotifyDeviceRow *> rows = picker.rows();
    EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("MacBook Air"));
    EXPECT_EQ(rows[1]->accessibleName(), QStringLiteral("iPhone"));
    EXPECT_EQ(rows[1]->accessibleDescription(), QStringLiteral("Playing"));
    for (QLabel *label : picker.findChildren<QLabel *>()) {
        if (label->text().startsWith(u"No Spotify device")) {
            EXPECT_FALSE(label->isVisible());
        }
    }
    EXPECT_FALSE(rows[0]->isChecked()) << "the receiver is not listed, so no row is the target";

    rows[0]->click();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(spotify.chosenDeviceID(), QStringLiteral("mac"));
    ASSERT_TRUE(QTest::qWaitFor([&picker] { return picker.rows().size() == 2 && picker.rows()[0]->isChecked(); }, 3000));
    EXPECT_FALSE(picker.rows()[1]->isChecked());

    QToolButton *refresh = nullptr;
    for (QToolButton *b : picker.findChildren<QToolButton *>())
        if (b->accessibleName() == u"Refresh devices")
            refresh = b;
    ASSERT_TRUE(refresh);
    // An outside name with an ampersand: read as shown, and no Alt shortcut comes of it.
    SpotifyDevice ampersand;
    ampersand.name = QStringLiteral("Den & Bar");
    test::seed(spotify).setDevices({ampersand});
    ASSERT_EQ(picker.rows().size(), 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(picker.rows()[0])->text(QAccessible::Name),
              QStringLiteral("Den & Bar"));
    EXPECT_TRUE(picker.rows()[0]->shortcut().isEmpty());
    test::seed(spotify).setDevices({});
    refresh->click();
    ASSERT_TRUE(QTest::qWaitFor([&picker] { return picker.rows().size() == 2; }, 3000));
}
