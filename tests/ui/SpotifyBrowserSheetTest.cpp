// The browser sheet over the fixture service: a window-modal "Spotify" dialog of 940 x 640;
// Done and Escape write browserShown false; signed out it offers "Open Settings"; a playlist
// row opens its list; "Create" with a pending track creates the playlist and then adds the
// track; the sidebar's More follows the further page; signing out returns to the prompt; the
// device popover and the alert close with the sheet.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/Controls/HardwareButton.h"
#include "ui/SpotifyBrowser/SpotifyBrowserActions.h"
#include "ui/SpotifyBrowser/SpotifyBrowserSheet.h"
#include "ui/SpotifyBrowser/SpotifyDeviceButton.h"
#include "ui/SpotifyBrowser/SpotifyDevicePopover.h"
#include "ui/SpotifyBrowser/SpotifyNewPlaylistDialog.h"
#include "ui/SpotifyBrowser/SpotifyPlainButton.h"
#include "ui/SpotifyBrowser/SpotifySearchView.h"
#include "ui/SpotifyBrowser/SpotifySidebarRow.h"
#include "tests/support/SpotifyStoreSeed.h"
#include "tests/support/VisibleWidget.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::named;
using tw::test::FaceplateRig;

namespace {
struct SheetRig {
    explicit SheetRig(bool signedIn)
        : service(std::make_shared<MockSpotifyService>(signedIn, [] { return std::nullopt; })),
          spotify(faceplate.store(), service),
          sheet(spotify, [this] { ++settingsOpened; })
    {
    }
    FaceplateRig faceplate;
    std::shared_ptr<MockSpotifyService> service;
    SpotifyStore spotify;
    int settingsOpened = 0;
    SpotifyBrowserSheet sheet;
};
} // namespace

TEST(SpotifyBrowserSheet, DoneEscapeAndTheSignedOutPrompt)
{
    SheetRig rig(false);
    EXPECT_EQ(rig.sheet.windowTitle(), QStringLiteral("Spotify"));
    EXPECT_EQ(rig.sheet.size(), QSize(940, 640));
    // A sheet holds only its window's content: the menu bar (Quit) stays live.
    EXPECT_EQ(rig.sheet.windowModality(), Qt::NonModal);

    const struct {
        const char *name;
        std::function<void(SpotifyBrowserSheet &)> close;
    } closings[] = {
        {"Done", [](SpotifyBrowserSheet &s) { named<HardwareButton>(s, QStringLiteral("Done"))->click(); }},
        {"Escape", [](SpotifyBrowserSheet &s) { QTest::keyClick(&s, Qt::Key_Escape); }},
        {"closing the window", [](SpotifyBrowserSheet &s) { s.close(); }},
    };
    for (const auto &c : closings) {
        SCOPED_TRACE(c.name);
        rig.spotify.openBrowser();
        rig.sheet.show();
        ASSERT_TRUE(named<HardwareButton>(rig.sheet, QStringLiteral("Done")));
        c.close(rig.sheet);
        EXPECT_FALSE(rig.spotify.browserShown());
        EXPECT_FALSE(rig.sheet.isVisible());
    }

    rig.sheet.show();
    HardwareButton *settings = named<HardwareButton>(rig.sheet, QStringLiteral("Open Settings"));
    ASSERT_TRUE(settings);
    settings->click();
    EXPECT_EQ(rig.settingsOpened, 1);
}

TEST(SpotifyBrowserSheet, PlaylistRowsNewPlaylistAndSignOut)
{
    SheetRig rig(true);
    rig.spotify.openBrowser();
    rig.sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return !rig.spotify.playlists().isEmpty(); }, 3000));
    const SpotifyPlaylist first = rig.spotify.playlists().first();
    SpotifySidebarRow *row = named<SpotifySidebarRow>(rig.sheet, first.name);
    ASSERT_TRUE(row);
    row->click();
    EXPECT_EQ(rig.spotify.section(), SpotifyStoreSection::of(first));
    ASSERT_TRUE(QTest::qWaitFor([&row] { return row->isChecked(); }, 1000)) << "the shown playlist's row is selected";

    // A screen reader's toggle on a row (the one action it offers) does what a click does.
    SpotifySidebarRow *liked = named<SpotifySidebarRow>(rig.sheet, QStringLiteral("Liked Songs"));
    QAccessibleActionInterface *actions = QAccessible::queryAccessibleInterface(liked)->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(rig.spotify.section(), SpotifyStoreSection::liked());
    EXPECT_TRUE(liked->isChecked());
    EXPECT_FALSE(row->isChecked());
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(liked->isChecked()) << "choosing the shown row again keeps it selected (and reloads it)";

    const SpotifyTrack pending = MockSpotifyService::fixtureTracks().first();
    rig.sheet.beginNewPlaylist(pending);
    SpotifyNewPlaylistDialog &alert = rig.sheet.newPlaylistDialog();
    ASSERT_TRUE(alert.isVisible());
    // The platform's alert with the platform's buttons: no dark hardware button on it.
    EXPECT_TRUE(alert.findChildren<HardwareButton *>().isEmpty());
    ASSERT_TRUE(named<QPushButton>(alert, QStringLiteral("Cancel")));
    QTest::keyClicks(&alert.nameField(), QStringLiteral("Road & Rain"));
    named<QPushButton>(alert, QStringLiteral("Create"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return rig.spotify.message() && rig.spotify.message()->startsWith(u"Added"); }, 3000));
    EXPECT_EQ(rig.spotify.playlists().first().name, QStringLiteral("Road & Rain"));
    EXPECT_EQ(*rig.spotify.message(), QStringLiteral("Added ") + pending.name + QStringLiteral(" to Road & Rain."));
    // The new playlist's row shows and reads its name as it is: the "&" makes no mnemonic.
    SpotifySidebarRow *made = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&rig, &made] {
        for (SpotifySidebarRow *r : rig.sheet.findChildren<SpotifySidebarRow *>())
            if (r->title() == QStringLiteral("Road & Rain"))
                made = r;
        return made != nullptr;
    }, 1000));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(made)->text(QAccessible::Name), QStringLiteral("Road & Rain"));
    EXPECT_TRUE(made->shortcut().isEmpty());

    // The sidebar's "More" shows while Spotify reports a further page, and goes once it came.
    auto sidebarMore = [liked] {
        for (auto *b : liked->parentWidget()->findChildren<SpotifyPlainButton *>(Qt::FindDirectChildrenOnly))
            if (b->label() == QStringLiteral("More"))
                return b;
        return static_cast<SpotifyPlainButton *>(nullptr);
    };
    ASSERT_TRUE(sidebarMore());
    EXPECT_FALSE(sidebarMore()->isVisible());
    const qsizetype loaded = rig.spotify.playlists().size();
    test::seed(rig.spotify).setPlaylistsNextOffset(loaded);
    ASSERT_TRUE(sidebarMore()->isVisible());
    sidebarMore()->click();
    ASSERT_TRUE(QTest::qWaitFor([&rig, loaded] { return rig.spotify.playlists().size() > loaded; }, 3000));
    EXPECT_FALSE(sidebarMore()->isVisible()) << "the last page has arrived";

    rig.spotify.signOut();
    EXPECT_TRUE(named<HardwareButton>(rig.sheet, QStringLiteral("Open Settings")));
}

TEST(SpotifyBrowserSheet, DeviceButtonShowsTheTargetsSymbolNameAndChevron)
{
    SheetRig rig(true);
    rig.spotify.openBrowser();
    rig.sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return !rig.spotify.devices().isEmpty(); }, 3000));
    const SpotifyDevice phone = MockSpotifyService::fixtureDevices().at(1);
    test::seed(rig.spotify).setChosenDeviceID(phone.identity());
    ASSERT_EQ(rig.spotify.targetDevice(), phone);
    const SpotifyDeviceButton &button = rig.sheet.deviceButton();
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Play on: ") + rig.spotify.targetDevice()->name);
    EXPECT_EQ(button.symbol(), rig.spotify.targetDevice()->symbolName());
    EXPECT_EQ(button.label(), deviceButtonText(rig.spotify));

    // A name with an ampersand is shown and read as it is, never as a mnemonic.
    SpotifyDeviceButton standalone;
    standalone.setDevice(QStringLiteral("Play on: Tom & Jerry"), QStringLiteral("hifispeaker"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&standalone)->text(QAccessible::Name),
              QStringLiteral("Play on: Tom & Jerry"));
    EXPECT_TRUE(standalone.shortcut().isEmpty());
    EXPECT_GT(standalone.sizeHint().width(),
              QFontMetrics(standalone.font()).horizontalAdvance(QStringLiteral("Play on: Tom & Jerry")) + 40)
        << "room for the symbol and the chevron beside the text";
}

TEST(SpotifyBrowserSheet, TheDevicePopoverAndTheAlertCloseWithTheSheet)
{
    SheetRig rig(true);
    rig.spotify.openBrowser();
    rig.sheet.show();
    rig.sheet.deviceButton().click();
    ASSERT_TRUE(rig.sheet.devicePopover().isVisible());
    rig.sheet.hide(); // as the main window does when browserShown turns false
    EXPECT_FALSE(rig.sheet.devicePopover().isVisible());
    EXPECT_FALSE(rig.sheet.deviceButton().isSelected());

    rig.sheet.show();
    rig.sheet.beginNewPlaylist(std::nullopt);
    ASSERT_TRUE(rig.sheet.newPlaylistDialog().isVisible());
    rig.sheet.hide();
    EXPECT_FALSE(rig.sheet.newPlaylistDialog().isVisible());
}
