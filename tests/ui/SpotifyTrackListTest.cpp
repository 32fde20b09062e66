// The track list and its rows over the fixture service: a row plays its own position (the
// first row 0), the header's "Play" the whole list; removal is offered only in playlists the
// user may edit and takes the song out; the song playing now is marked; covers stay out of the
// screen reader's way; and, against the loopback stand-in of Spotify's Web API, "More" fetches
// the next page and appends it.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "tests/spotify/SpotifyRig.h"
#include "ui/Controls/ElidedLabel.h"
#include "ui/NowPlaying/NowPlayingButtons.h"
#include "ui/SpotifyBrowser/SpotifyBrowserActions.h"
#include "ui/SpotifyBrowser/SpotifyBusyIndicator.h"
#include "ui/SpotifyBrowser/SpotifyPlainButton.h"
#include "ui/SpotifyBrowser/SpotifyTrackListHeader.h"
#include "ui/SpotifyBrowser/SpotifyTrackListView.h"
#include "ui/SpotifyBrowser/SpotifyTrackRow.h"
#include "ui/SpotifyBrowser/SpotifyTrackPlayButton.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;

namespace {

using Call = MockSpotifyCall;

// A store and a shown track list view over the fixture service, which a test may change directly
// through service before it opens a section.
struct ListRig {
    ListRig()
        : service(std::make_shared<MockSpotifyService>(true, [this] { return faceplate.store().networkName(); })),
          spotify(faceplate.store(), service),
          view(spotify, [this](const SpotifyTrack &t) { newPlaylistFor = t; })
    {
        spotify.receiverWakeDelay = 0;
        view.resize(700, 520);
        view.show();
    }

    // Opens the section's list and waits for its first page.
    void open(const SpotifyStoreSection &section)
    {
        // Liked Songs and playlists go through the browser's own opening functions; any other
        // section, such as an album, goes straight to the store.
        if (section.isLiked())
            showSpotifyLikedSongs(spotify);
        else if (const SpotifyPlaylist *playlist = section.playlist())
            showSpotifyPlaylist(spotify, *playlist);
        else
            spotify.openSection(section);
        // The list is tested for being there before its loading flag is read. A failed ASSERT here
        // ends only open(), not the calling test, so callers that index rows check the rows again
        // themselves.
        ASSERT_TRUE(QTest::qWaitFor([this] { return spotify.trackList() && !spotify.trackList()->loading; }, 3000));
        ASSERT_EQ(view.rows().size(), spotify.trackList()->tracks.size());
    }

    // Filters the service's log, which holds calls of other kinds too, and keeps their order. The
    // result is a copy, so a count taken before a press can be compared with one taken after it.
    QList<Call> plays() const
    {
        QList<Call> out;
        for (const Call &call : service->calls)
            if (call.kind == Call::Kind::play)
                out.append(call);
        return out;
    }

    // Members are built in this order and destroyed in reverse: the store needs the faceplate's
    // store and the service, and the view needs the store. newPlaylistFor stands before the view
    // because the view's callback writes to it. Reordering them would leave references to objects
    // not yet built or already gone.
    FaceplateRig faceplate;
    std::shared_ptr<MockSpotifyService> service;
    SpotifyStore spotify;
    std::optional<SpotifyTrack> newPlaylistFor;
    SpotifyTrackListView view;
};

// A hidden action counts as not offered, so it is left out. A separator is written as a dash, so
// that an expected list can state where it stands: "Add to Playlist", "—", "Remove from This
// Playlist".
QStringList visibleTexts(const QMenu &menu)
{
    QStringList texts;
    for (QAction *action : menu.actions())
        if (action->isVisible())
            texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

} // namespace

TEST(SpotifyTrackListView, RowsPlayTheirPositionAndTheHeaderPlaysTheList)
{
    ListRig rig;
    const SpotifyPlaylist dinner = MockSpotifyService::fixturePlaylists().first();
    rig.open(SpotifyStoreSection::of(dinner));
    ASSERT_GE(rig.view.rows().size(), 3);

    const SpotifyTrackListHeader &header = rig.view.header();
    EXPECT_EQ(header.title().accessibleDescription(), QStringLiteral("Dinner Jazz"));
    EXPECT_EQ(header.subtitle().accessibleDescription(), QStringLiteral("Mock Listener · 9 songs"));
    // Names come from outside the program; as plain text, any markup in one is shown as letters
    // and not interpreted.
    EXPECT_EQ(header.title().textFormat(), Qt::PlainText);
    EXPECT_TRUE(header.playButton().isEnabled());

    const SpotifyTrackRow &first = *rig.view.rows().first();
    EXPECT_EQ(first.playButton().content().leading.number, QStringLiteral("1"));
    EXPECT_EQ(first.playButton().accessibleName(),
              QStringLiteral("Play ") + first.track().name + QStringLiteral(" by ") + first.track().artistNames());
    EXPECT_EQ(first.moreButton().accessibleName(), QStringLiteral("More for ") + first.track().name);

    // The buttons are looked up at the moment of the press, not stored, so each press uses the
    // rows as they stand then.
    const struct {
        const char *name;
        std::function<QAbstractButton &()> button;
        // Counted from 0 while the rows are numbered from 1: row 3 must send 2. The header's
        // "Play" must send no position at all, which is different from sending 0.
        std::optional<qint64> position;
    } presses[] = {
        {"row 1", [&rig]() -> QAbstractButton & { return rig.view.rows()[0]->playButton(); }, 0},
        {"row 3", [&rig]() -> QAbstractButton & { return rig.view.rows()[2]->playButton(); }, 2},
        {"header Play", [&rig]() -> QAbstractButton & { return rig.view.header().playButton(); }, std::nullopt},
    };
    for (const auto &press : presses) {
        SCOPED_TRACE(press.name);
        // The log keeps the earlier presses, so the wait is for it to grow past this count; only
        // then is last() the call this press made.
        const qsizetype before = rig.plays().size();
        press.button().click();
        ASSERT_TRUE(QTest::qWaitFor([&rig, before] { return rig.plays().size() > before; }, 3000)) << rig.spotify.message().value_or(QString()).toStdString();
        const std::optional<SpotifyPlayRequest> request = rig.plays().last().request;
        ASSERT_TRUE(request);
        EXPECT_EQ(request->uri, dinner.uri);
        EXPECT_EQ(request->position, press.position);
    }

    // Liked Songs with nothing loaded cannot be played; an empty playlist can.
    rig.service->saved.clear();
    rig.open(SpotifyStoreSection::liked());
    EXPECT_TRUE(rig.view.rows().isEmpty());
    EXPECT_FALSE(rig.view.header().playButton().isEnabled());
    EXPECT_EQ(rig.view.header().subtitle().text(), QStringLiteral("0 songs"));
    // Puts an empty, finished playlist into the store without asking the service. It has no rows,
    // just like the Liked Songs above, so only the kind of section can account for the enabled
    // button.
    test::seed(rig.spotify).setTrackList(SpotifyStoreTrackList{SpotifyStoreSection::of(dinner), {}, std::nullopt, false, std::nullopt});
    EXPECT_TRUE(rig.view.header().playButton().isEnabled());
}

TEST(SpotifyTrackListView, RemovalOnlyFromEditablePlaylistsAndItRemoves)
{
    ListRig rig;
    // Starts as a copy of a fixture playlist. The new id keeps its songs apart in the service, and
    // both the foreign owner and collaborative = false are needed: the collaborative case below
    // shows that either kind of right is enough to offer removal.
    SpotifyPlaylist theirs = MockSpotifyService::fixturePlaylists().first();
    theirs.id = QStringLiteral("theirs");
    theirs.name = QStringLiteral("Their Mix");
    theirs.owner = SpotifyUserRef{QStringLiteral("friend"), QStringLiteral("A Friend")};
    theirs.collaborative = false;
    rig.service->playlists.append(theirs);
    // The menu is opened from a row, so this playlist needs songs of its own; three are enough.
    rig.service->playlistSongs.insert(theirs.id, MockSpotifyService::fixtureTracks().mid(0, 3));
    const SpotifyPlaylist dinner = MockSpotifyService::fixturePlaylists().first();
    const SpotifyPlaylist friends = MockSpotifyService::fixturePlaylists().at(3); // collaborative

    const QString add = QStringLiteral("Add to Playlist");
    const QString remove = QStringLiteral("Remove from This Playlist");
    const struct {
        const char *name;
        SpotifyStoreSection section;
        QStringList items;
    } cases[] = {
        {"own playlist", SpotifyStoreSection::of(dinner), {add, QStringLiteral("—"), remove}},
        {"collaborative playlist", SpotifyStoreSection::of(friends), {add, QStringLiteral("—"), remove}},
        {"another's playlist", SpotifyStoreSection::of(theirs), {add}},
        {"liked songs", SpotifyStoreSection::liked(), {add}},
        {"album", SpotifyStoreSection::of(MockSpotifyService::fixtureAlbums().first()), {add}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rig.open(c.section);
        ASSERT_FALSE(rig.view.rows().isEmpty());
        SpotifyTrackRow &row = *rig.view.rows().first();
        // The menu must open without blocking: its visibility is read on the next line, after
        // click() has returned.
        row.moreButton().click();
        EXPECT_TRUE(row.moreMenu().isVisible());
        EXPECT_EQ(visibleTexts(row.moreMenu()), c.items);
        row.moreMenu().hide();
    }

    rig.open(SpotifyStoreSection::of(dinner));
    // A copy, since the removal changes the store's own list and the checks below compare against
    // the songs as they were.
    const QList<SpotifyTrack> before = rig.spotify.trackList()->tracks;
    SpotifyTrackRow &first = *rig.view.rows().first();
    first.moreButton().click();
    // Taken by place, as the last action of the menu; the text is checked before the trigger so
    // that a reordered menu fails here and does not run some other action.
    QAction *removal = first.moreMenu().actions().last();
    ASSERT_EQ(removal->text(), remove);
    removal->trigger();
    // One row fewer shows only that the view changed; the check after it looks into the service,
    // where the song must be gone too.
    ASSERT_TRUE(QTest::qWaitFor([&rig, &before] { return rig.view.rows().size() == before.size() - 1; }, 3000));
    EXPECT_FALSE(rig.service->playlistSongs.value(dinner.id).contains(before.first()));
    // The rows that stay show the songs that stay, numbered from 1 again.
    EXPECT_EQ(rig.view.rows().first()->track(), before.at(1));
    EXPECT_EQ(rig.view.rows().first()->playButton().content().leading.number, QStringLiteral("1"));
}

TEST(SpotifyTrackListView, TheSongPlayingNowIsMarked)
{
    ListRig rig;
    const SpotifyTrack playing = MockSpotifyService::fixtureTracks().first();
    rig.service->nowPlaying = playing;
    rig.open(SpotifyStoreSection::of(MockSpotifyService::fixturePlaylists().first()));
    // The store learns of the song only by asking the service, so nowPlaying has to be set on the
    // service before this call.
    tw::test::await(rig.spotify.loadNowPlaying());
    ASSERT_EQ(rig.spotify.nowPlaying(), playing);

    for (SpotifyTrackRow *row : rig.view.rows()) {
        // The expected mark is worked out per row from the song's uri, so the rows that must stay
        // unmarked are checked as strictly as the marked one.
        const bool marked = row->track().uri == playing.uri;
        SCOPED_TRACE(row->track().name.toStdString());
        EXPECT_EQ(row->isNowPlaying(), marked);
        EXPECT_EQ(row->playButton().content().leading.speaker, marked);
        EXPECT_EQ(row->playButton().content().nowPlaying, marked);
    }
    // If no row matched the playing song, the loop would expect no mark anywhere and pass; this
    // makes sure that at least one was marked.
    ASSERT_TRUE(rig.view.rows().first()->isNowPlaying()) << "the fixture's first song plays";

    // The rows stay in the view after signing out; only the mark goes, and the first row shows its
    // number again where the speaker was.
    rig.spotify.signOut();
    EXPECT_FALSE(rig.view.rows().first()->isNowPlaying()) << "signed out, nothing is marked";
    EXPECT_EQ(rig.view.rows().first()->playButton().content().leading.number, QStringLiteral("1"));
}

TEST(SpotifyTrackListView, MoreAppendsTheNextPageFromTheWebAPI)
{
    using namespace tw::test;
    SpotifyRig web;
    web.signInWith(std::chrono::hours(1));
    // One arg(n) fills every %1, so the id, name and uri agree. 185999 ms is one millisecond short
    // of 3:06 and must read "3:05": the seconds are cut off, not rounded. The "&" in the artist
    // must survive into the button's accessible name.
    const auto entry = [](int n) {
        return QStringLiteral(R"({"track":{"id":"s%1","name":"Song %1","uri":"spotify:track:s%1","duration_ms":185999,)"
                              R"("artists":[{"id":"a","name":"Ann & Co","uri":"spotify:artist:a"}]}})")
            .arg(n);
    };
    // Two of three songs and a "next" that is not null, so "More" is offered. Both entries are
    // filled in by a single arg() call, which does not search the inserted text for further place
    // markers.
    const QString first = QStringLiteral(R"({"items":[%1,%2],"offset":0,"total":3,"next":"https://api/next"})")
                              .arg(entry(1), entry(2));
    const QString second = QStringLiteral(R"({"items":[%1],"offset":2,"total":3,"next":null})").arg(entry(3));
    // Both requests go to the same path, so the answers must be queued in page order.
    web.spotify.queueAnswers(QStringLiteral("/v1/me/tracks"),
                             {HttpAnswer::json(200, first.toUtf8()), HttpAnswer::json(200, second.toUtf8())});

    FaceplateRig faceplate;
    SpotifyStore spotify(faceplate.store(), web.service());
    SpotifyTrackListView view(spotify, {});
    view.resize(700, 520);
    view.show();
    showSpotifyLikedSongs(spotify);
    ASSERT_TRUE(QTest::qWaitFor([&view] { return view.rows().size() == 2 && view.moreButton().isVisible(); }, 3000));
    EXPECT_FALSE(view.busyIndicator().isVisible());
    EXPECT_EQ(view.rows()[1]->playButton().accessibleName(), QStringLiteral("Play Song 2 by Ann & Co"));
    EXPECT_EQ(view.rows()[1]->playButton().content().duration, QStringLiteral("3:05"));

    view.moreButton().click();
    // Read straight after the click, with no events processed in between: the change from "More"
    // to the busy indicator has to happen within the click itself.
    EXPECT_TRUE(view.busyIndicator().isVisibleTo(&view)) << "the page is loading";
    EXPECT_FALSE(view.moreButton().isVisibleTo(&view)) << "never both";
    ASSERT_TRUE(QTest::qWaitFor([&view] { return view.rows().size() == 3; }, 3000));
    EXPECT_EQ(view.rows()[2]->track().name, QStringLiteral("Song 3"));
    EXPECT_EQ(view.rows()[2]->playButton().content().leading.number, QStringLiteral("3"));
    EXPECT_FALSE(view.moreButton().isVisibleTo(&view)) << "the last page has come";
    EXPECT_FALSE(view.busyIndicator().isVisibleTo(&view));
    const QList<HttpRequestRecord> pages = web.spotify.requestsTo(QStringLiteral("/v1/me/tracks"));
    ASSERT_EQ(pages.size(), 2);
    // The offset equals the two songs already loaded. The "next" address in the first answer
    // carries no offset, so the value cannot have been copied from there.
    EXPECT_EQ(pages[1].queryValue(QStringLiteral("offset")), QStringLiteral("2"));
    EXPECT_EQ(view.header().subtitle().text(), QStringLiteral("3 songs"));
}

TEST(SpotifyTrackListView, CoversAreNotMetByScreenReaders)
{
    ListRig rig;
    rig.open(SpotifyStoreSection::of(MockSpotifyService::fixtureAlbums().first()));
    // The header reads as its title, subtitle and "Play", nothing else.
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(&rig.view.header());
    ASSERT_TRUE(header);
    QStringList children;
    for (int i = 0; i < header->childCount(); ++i)
        children << header->child(i)->text(QAccessible::Name);
    // Names and order both count: this is the sequence in which the header's parts are exposed,
    // and a cover among them would add a fourth entry.
    EXPECT_EQ(children, (QStringList{QStringLiteral("After Hours Club"), QStringLiteral("The Night Owls"),
                                     QStringLiteral("Play")}));

    // A song row with its cover, as the search results show it: two buttons, the cover inside
    // the first one painted, not a part of its own.
    SpotifyTrackRow row(rig.spotify, true, {});
    row.setRow(MockSpotifyService::fixtureTracks().first(), std::nullopt, std::nullopt);
    row.show();
    QAccessibleInterface *play = QAccessible::queryAccessibleInterface(&row.playButton());
    ASSERT_TRUE(play);
    EXPECT_EQ(play->childCount(), 0);
    EXPECT_EQ(play->role(), QAccessible::Button);
    // The two parts are the play button and the "More" button; a cover exposed beside them would
    // make it three.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&row)->childCount(), 2);
}

// A title longer than its room ends in "…" before the "Play" capsule: no letter is cut at the
// edge of its room or drawn under the button, and a screen reader still reads it whole.
TEST(SpotifyTrackListHeader, ALongTitleEndsInAnEllipsisBeforeThePlayButton)
{
    SpotifyTrackListHeader header;
    header.resize(560, 104);
    header.show();
    const QString title = QStringLiteral("Songs for the Long Drive Home Through the Mountains at Night");
    // Shows the header with the given title and returns its picture. Events are processed before
    // drawing so that a pending layout is applied. Only the children are drawn, without the window
    // background, so the black fill stays behind the letters.
    const auto render = [&header](const QString &text) {
        header.setHeader({std::nullopt, QStringLiteral("music.note.list"), text, QStringLiteral("Mock Listener"), true});
        QApplication::processEvents();
        QImage image(header.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black); // the browser's dark glass, roughly
        header.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // The empty title comes first: the header keeps the last title rendered, and the label checks
    // below read the long one from it.
    const QImage blank = render(QString());
    const QImage shown = render(title);
    const ElidedLabel &label = header.title();
    EXPECT_EQ(label.accessibleDescription(), title);
    const QString elided = label.shownText(label.contentsRect().width());
    EXPECT_TRUE(elided.endsWith(QStringLiteral("…"))) << elided.toStdString();
    // The title's lettering: bright pixels that the empty title does not have.
    const QRect room(label.mapTo(&header, QPoint(0, 0)), label.size());
    // The rightmost column with title ink, or -1 if none is found. Rows are limited to the title's
    // room but columns run across the whole header, so letters spilling past the label are found
    // as well.
    int last = -1;
    for (int y = room.top(); y <= room.bottom(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = blank.pixel(x, y);
            // Red and green differences are added, 510 at most. White on black passes easily,
            // while a faint smoothed edge, say 70 in each for 140, is ignored.
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) > 160)
                last = std::max(last, x);
        }
    ASSERT_GE(last, 0) << "no title drawn";
    // right() is the last column inside the room, so the ink must stop at least two columns before
    // it: in a room covering columns 100 to 399, at 397 or earlier.
    EXPECT_LT(last, room.right() - 1) << "a letter is cut at the edge of the title's room";
    EXPECT_LT(last, header.playButton().geometry().left()) << "the title runs under the Play button";
}
