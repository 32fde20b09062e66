// The browser's now-playing bar: what it shows for each store state (table), and over the
// fixture service: the heart changes only once Spotify has answered and a shown Liked Songs
// list is loaded again; "New Playlist…" of the bar's menu makes the playlist and adds the
// playing track to it.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/Controls/PanelColors.h"
#include "ui/Controls/PanelText.h"
#include "ui/SpotifyBrowser/SpotifyBrowserSheet.h"
#include "ui/SpotifyBrowser/SpotifyBusyIndicator.h"
#include "ui/SpotifyBrowser/SpotifyNewPlaylistDialog.h"
#include "ui/SpotifyBrowser/SpotifyNowPlayingBar.h"
#include "ui/SpotifyBrowser/SpotifyNowPlayingBarModel.h"
#include "ui/SpotifyBrowser/SpotifyPlainButton.h"
#include "ui/SpotifyBrowser/SpotifySidebarRow.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <QCoroTimer>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;

namespace {

// Checks the bar from its plain functions up to the working widget. The two table tests build no
// widget: one seeds a store and reads back the state derived from it, the other checks how text
// widths are shared out. The two later tests build the bar inside its sheet over the mock service,
// click as a user would, wait for the store to settle, then compare store, widgets and the
// service's recorded calls. The coroutine here serves as a hook for the service, taking 40 ms so
// that the moment before an answer can be observed.
QCoro::Task<void> answerSoon()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(40));
}

// Members are built in the order they are declared, whatever the initialiser list says: the store
// takes the faceplate's store and the service, and the sheet takes the store. Destruction runs
// backwards, so the sheet goes before the store it was built on. Keep this order when adding
// members.
struct BarRig {
    BarRig()
        : service(std::make_shared<MockSpotifyService>(true, [] { return std::nullopt; })),
          spotify(faceplate.store(), service),
          sheet(spotify, {})
    {
    }
    SpotifyNowPlayingBar &bar() { return sheet.nowPlayingBar(); }
    FaceplateRig faceplate;
    std::shared_ptr<MockSpotifyService> service;
    SpotifyStore spotify;
    SpotifyBrowserSheet sheet;
};

} // namespace

TEST(SpotifyNowPlayingBar, WhatItShowsForEachStoreState)
{
    FaceplateRig rig;
    SpotifyStore spotify(rig.store(), std::make_shared<MockSpotifyService>(true, [] { return std::nullopt; }));
    const SpotifyTrack playing = MockSpotifyService::fixtureTracks().at(0);
    // Here the artist list is absent, which is not the same as a list with nothing in it.
    SpotifyTrack noArtists = playing;
    noArtists.artists = std::nullopt;

    // A null and an empty QString compare equal, so {} in the shown columns accepts either. The
    // first row pairs a saved state of true with no track: no heart may come of it, yet busy and
    // message still get through.
    const struct {
        const char *name;
        std::optional<SpotifyTrack> track;
        std::optional<bool> saved;
        bool busy;
        std::optional<QString> message;
        QString shownName, shownArtists;
        std::optional<QString> heart; // the toggle's label; none: no heart
    } cases[] = {
        {"nothing playing: only indicator and status", std::nullopt, true, true, QStringLiteral("Playing…"), {}, {}, {}},
        {"nothing playing, nothing going on", std::nullopt, std::nullopt, false, std::nullopt, {}, {}, {}},
        {"saved state not known yet: no heart", playing, std::nullopt, false, std::nullopt, playing.name,
         playing.artistNames(), {}},
        {"saved", playing, true, false, std::nullopt, playing.name, playing.artistNames(),
         QStringLiteral("Remove from Liked Songs")},
        {"not saved", playing, false, false, QStringLiteral("Added A & B to X."), playing.name,
         playing.artistNames(), QStringLiteral("Add to Liked Songs")},
        {"no artists: empty artists text", noArtists, false, false, std::nullopt, playing.name, QString(),
         QStringLiteral("Add to Liked Songs")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One store serves the whole table, so the four values are set for each case, empty ones
        // included. A value left unset would carry over from the row before.
        test::seed(spotify).setNowPlaying(c.track);
        test::seed(spotify).setNowPlayingSaved(c.saved);
        test::seed(spotify).setBusy(c.busy);
        test::seed(spotify).setMessage(c.message);
        const NowPlayingBarState state = nowPlayingBarState(spotify);
        EXPECT_EQ(state.track, c.track);
        EXPECT_EQ(state.name, c.shownName);
        EXPECT_EQ(state.artists, c.shownArtists);
        EXPECT_EQ(state.liked ? std::optional<QString>(state.liked->label) : std::nullopt, c.heart);
        EXPECT_EQ(state.busy, c.busy);
        EXPECT_EQ(state.message, c.message);
    }

    // The table compares the heart's label alone; symbol and colour are pinned down here for both
    // states.
    EXPECT_EQ(likedToggleLook(true).symbol, QStringLiteral("heart.fill"));
    EXPECT_EQ(likedToggleLook(true).colour, panelAmberLit());
    EXPECT_EQ(likedToggleLook(false).symbol, QStringLiteral("heart"));
    EXPECT_EQ(likedToggleLook(false).colour, panelLabelSecondary());
}

TEST(SpotifyNowPlayingBar, LongTextsShareTheRoomFairly)
{
    // In the third row an even share of 600 is 200: 80 fits below it and keeps its width, and the
    // remaining 520 is split into 260 and 260. The first row needs 480, so 120 stays unused
    // instead of stretching a text. Negative room must give widths of 0, not negative ones.
    const struct {
        QList<int> natural;
        int room;
        QList<int> widths;
    } cases[] = {
        {{100, 80, 300}, 600, {100, 80, 300}}, // room enough: everything at its width
        {{100, 80, 700}, 600, {100, 80, 420}}, // the long message takes what the short ones leave
        {{400, 80, 700}, 600, {260, 80, 260}}, // two long texts split the rest equally
        {{100, 80, 700}, -5, {0, 0, 0}},      // no room at all
    };
    for (const auto &c : cases)
        EXPECT_EQ(fairTextWidths(c.natural, c.room), c.widths) << c.room;
}

TEST(SpotifyNowPlayingBar, HeartChangesOnTheAnswerAndReloadsLikedSongs)
{
    BarRig rig;
    rig.spotify.openBrowser();
    rig.sheet.show();
    SpotifyPlainButton &heart = rig.bar().likedToggle();
    // The heart needs both a playing track and a known saved state, so this wait also makes it
    // right to dereference nowPlaying() below.
    ASSERT_TRUE(QTest::qWaitFor([&heart] { return heart.isVisible(); }, 3000));
    const SpotifyTrack playing = *rig.spotify.nowPlaying();
    EXPECT_EQ(rig.bar().trackName().text(), playing.name);
    EXPECT_EQ(rig.bar().trackName().accessibleDescription(), playing.name);
    EXPECT_EQ(rig.bar().artists().accessibleDescription(), playing.artistNames());
    EXPECT_EQ(heart.accessibleName(), QStringLiteral("Remove from Liked Songs"));
    EXPECT_EQ(heart.toolTip(), QStringLiteral("Remove from Liked Songs"));

    for (SpotifySidebarRow *row : rig.sheet.findChildren<SpotifySidebarRow *>())
        if (row->text() == QStringLiteral("Liked Songs"))
            row->click();
    // Had no sidebar row carried the text, nothing would have been clicked and this wait would
    // fail. The list is tested for presence before its tracks are read.
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return rig.spotify.trackList() && !rig.spotify.trackList()->tracks.isEmpty(); }, 3000));
    EXPECT_TRUE(rig.spotify.trackList()->tracks.contains(playing));

    // With the delay in place the click returns while the save is still unanswered, which gives
    // the two checks after it an old state to see.
    rig.service->beforeSave = answerSoon;
    heart.click();
    EXPECT_EQ(heart.accessibleName(), QStringLiteral("Remove from Liked Songs")) << "no change before the answer";
    EXPECT_EQ(rig.spotify.nowPlayingSaved(), true);
    ASSERT_TRUE(QTest::qWaitFor([&heart] { return heart.accessibleName() == QStringLiteral("Add to Liked Songs"); }, 3000));
    EXPECT_EQ(heart.symbol(), QStringLiteral("heart"));
    // The new label shows that the answer is in, but the list may still be loading; its tracks are
    // compared once that has ended.
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return !rig.spotify.trackList()->loading; }, 3000));
    EXPECT_FALSE(rig.spotify.trackList()->tracks.contains(playing)) << "the liked list was loaded again";
    // This holds after the reload too, so it relies on the service not recording that load as a
    // call.
    EXPECT_EQ(rig.service->calls.last(), MockSpotifyCall::setSaved(playing.uri, false));
}

TEST(SpotifyNowPlayingBar, NewPlaylistFromTheBarAddsThePlayingTrack)
{
    BarRig rig;
    rig.spotify.openBrowser();
    rig.sheet.show();
    SpotifyPlainButton &add = rig.bar().addToPlaylist();
    ASSERT_TRUE(QTest::qWaitFor([&add] { return add.isVisible(); }, 3000));
    const SpotifyTrack playing = *rig.spotify.nowPlaying();
    EXPECT_EQ(add.accessibleName(), QStringLiteral("Add to Playlist"));
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(&add);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->role(), QAccessible::ButtonMenu) << "a screen reader reaches the items through the button";
    EXPECT_EQ(button->childCount(), 1);

    QMenu *menu = add.menu();
    ASSERT_TRUE(menu);
    // QMenu emits this just before it opens. Sending it by hand runs whatever is connected to it
    // without a popup taking over the test.
    Q_EMIT menu->aboutToShow();
    const QList<QAction *> items = menu->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items.first()->text(), QStringLiteral("New Playlist…"));
    // The dialog must be visible as soon as trigger() returns. One that ran its own event loop
    // would block here, before the name could be typed.
    items.first()->trigger();

    SpotifyNewPlaylistDialog &alert = rig.sheet.newPlaylistDialog();
    ASSERT_TRUE(alert.isVisible());
    QTest::keyClicks(&alert.nameField(), QStringLiteral("Late Night"));
    for (QPushButton *b : alert.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Create"))
            b->click();
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return rig.spotify.message() && rig.spotify.message()->startsWith(u"Added"); }, 3000));
    EXPECT_EQ(*rig.spotify.message(), QStringLiteral("Added ") + playing.name + QStringLiteral(" to Late Night."));
    EXPECT_EQ(rig.bar().statusLine().accessibleDescription(), *rig.spotify.message());
    // The new playlist is expected at the front of the list, and its id is read back from there
    // because the add call must name it.
    const QString made = rig.spotify.playlists().first().id;
    // Only the last two calls are compared, in order: the playlist has to exist before a track can
    // be added to it.
    const QList<MockSpotifyCall> tail = rig.service->calls.mid(rig.service->calls.size() - 2);
    EXPECT_EQ(tail, (QList<MockSpotifyCall>{MockSpotifyCall::create(QStringLiteral("Late Night")),
                                            MockSpotifyCall::add(made, {playing.uri})}));
}
