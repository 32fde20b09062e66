// The browser's search view: which sections, subtitles and "More" buttons the results give
// (table), and over the fixture service: searching "night" lists the four sections; a song
// plays alone; an artist row and its "Play <name>" button play the artist; a playlist row
// opens its list with the message cleared; "More" appends to the rows already shown.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/SpotifyBrowser/SpotifyBrowserSheet.h"
#include "ui/SpotifyBrowser/SpotifyBusyIndicator.h"
#include "ui/SpotifyBrowser/SpotifyPlainButton.h"
#include "ui/SpotifyBrowser/SpotifySearchField.h"
#include "ui/SpotifyBrowser/SpotifySearchModel.h"
#include "ui/SpotifyBrowser/SpotifySearchResultRow.h"
#include "ui/SpotifyBrowser/SpotifySearchSectionView.h"
#include "ui/SpotifyBrowser/SpotifySearchView.h"
#include "ui/SpotifyBrowser/SpotifySidebarRow.h"
#include "ui/SpotifyBrowser/SpotifyTrackListView.h"
#include "ui/SpotifyBrowser/SpotifyTrackPlayButton.h"
#include "ui/SpotifyBrowser/SpotifyTrackRow.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;

namespace {

// Checks search from the function that turns results into sections up to the view inside the whole
// sheet. The first test feeds hand-made results to that function and needs no widget or service.
// The next two type into a view standing alone, so the store's section can change without a page
// being swapped, and the last one uses the sheet to see that swap happen. In the widget tests a
// query goes from field to store to mock service, and the results come back as rows; since this
// takes time, they wait on a condition before reading results.
SpotifyPlaylist playlist(const char *id, std::optional<QString> owner)
{
    SpotifyPlaylist p;
    p.id = QString::fromLatin1(id);
    p.name = QStringLiteral("List ") + p.id;
    p.uri = QStringLiteral("spotify:playlist:") + p.id;
    // Three owners can be asked for: nullopt leaves the playlist without one, a null QString gives
    // an owner with no display name, and a text such as "Ann" gives an owner with that name.
    if (owner)
        p.owner = SpotifyUserRef{QStringLiteral("someone"), owner->isNull() ? std::nullopt : std::optional(*owner)};
    return p;
}

// The order of the members matters: the service's callback reads the faceplate, the store is built
// from faceplate and service, and the view's callback writes newPlaylistFor, so the view comes
// last and is destroyed first. Both callbacks hold this rig's address, so a rig must not be copied
// or moved.
struct SearchRig {
    SearchRig()
        : service(std::make_shared<MockSpotifyService>(true, [this] { return faceplate.store().networkName(); })),
          spotify(faceplate.store(), service),
          view(spotify, [this](const SpotifyTrack &track) { newPlaylistFor = track; })
    {
        spotify.receiverWakeDelay = 0;
        // The view has to be shown, because isVisible() is false for a child of a hidden window
        // and the tests ask it of sections and buttons.
        view.resize(640, 480);
        view.show();
    }
    // Use a text that finds at least one track: results without tracks count as unfinished and run
    // into the 3000 ms limit. A failed ASSERT here leaves this helper only, so the calling test
    // goes on after it.
    void search(const QString &text)
    {
        QLineEdit &field = view.searchField().field();
        // keyClicks() adds to what is there, so the old text goes first.
        field.clear();
        QTest::keyClicks(&field, text);
        QTest::keyClick(&field, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !spotify.searching() && !spotify.results().tracks.isEmpty(); }, 3000));
    }
    // The request of the last play call.
    std::optional<SpotifyPlayRequest> lastPlayed() const
    {
        // Searches from the newest call backwards and skips other kinds. The index is signed, so
        // with no calls it starts at -1 and the loop is never entered.
        for (qsizetype i = service->calls.size() - 1; i >= 0; --i)
            if (service->calls[i].kind == MockSpotifyCall::Kind::play)
                return service->calls[i].request;
        return std::nullopt;
    }
    FaceplateRig faceplate;
    std::shared_ptr<MockSpotifyService> service;
    SpotifyStore spotify;
    std::optional<SpotifyTrack> newPlaylistFor;
    SpotifySearchView view;
};

} // namespace

TEST(SpotifySearchView, SectionsSubtitlesAndMore)
{
    const SpotifyTrack song = MockSpotifyService::fixtureTracks().at(0);
    SpotifyAlbum album = MockSpotifyService::fixtureAlbums().at(0);
    // Two artists, so that the subtitle has to join names and not just take the first.
    album.artists = QList<SpotifyArtist>{MockSpotifyService::fixtureArtists().at(0), MockSpotifyService::fixtureArtists().at(1)};
    SpotifyAlbum bareAlbum = album;
    bareAlbum.artists = QList<SpotifyArtist>{};
    const SpotifyArtist artist = MockSpotifyService::fixtureArtists().at(2);

    SpotifyStoreSearchResults everything;
    everything.tracks = {song};
    // The three kinds of owner, in the order in which the row table below picks them as rows 0, 1
    // and 2.
    everything.playlists = {playlist("owned", QStringLiteral("Ann")), playlist("anonymous", QString()),
                            playlist("orphan", std::nullopt)};
    everything.albums = {album, bareAlbum};
    everything.artists = {artist};
    // A section offers more when its kind has an entry here. Tracks and albums have one, playlists
    // and artists have none, which gives true, false, true, false in the table.
    everything.next = {{SpotifySearchType::track, 10}, {SpotifySearchType::album, 10}};
    SpotifyStoreSearchResults artistsOnly;
    artistsOnly.artists = {artist};
    artistsOnly.next = {{SpotifySearchType::playlist, 10}}; // a kind with no rows shows nothing

    const struct {
        const char *name;
        SpotifyStoreSearchResults results;
        QStringList titles;
        QList<bool> more;
    } cases[] = {
        {"nothing found: no section at all", {}, {}, {}},
        {"all four, in order", everything, {"Songs", "Playlists", "Albums", "Artists"}, {true, false, true, false}},
        {"only artists", artistsOnly, {"Artists"}, {false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Titles and flags are gathered into lists and compared whole, so a missing, extra or
        // misplaced section fails as well as a wrong one.
        QStringList titles;
        QList<bool> more;
        for (const SearchSection &section : searchSections(c.results)) {
            titles << section.title;
            more << section.more;
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(more, c.more);
    }

    const QList<SearchSection> sections = searchSections(everything);
    EXPECT_EQ(sections[0].songs, QList<SpotifyTrack>{song});
    // Sections are picked by their place in the order checked above: 1 is playlists, 2 albums, 3
    // artists. Only the artist row has no section to open, as choosing it plays the artist
    // instead.
    const struct {
        const char *name;
        SearchResultRow row;
        QString symbol, subtitle;
        bool opens;
    } rows[] = {
        {"playlist with an owner's name", sections[1].rows[0], "music.note.list", "Ann", true},
        {"owner without a display name", sections[1].rows[1], "music.note.list", "", true},
        {"playlist without an owner", sections[1].rows[2], "music.note.list", "", true},
        {"album: its artists", sections[2].rows[0], "square.stack", album.artistNames(), true},
        {"album with no artists", sections[2].rows[1], "square.stack", "", true},
        {"artist: plays, no subtitle", sections[3].rows[0], "person", "", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.row.symbol, r.symbol);
        EXPECT_EQ(r.row.subtitle, r.subtitle);
        EXPECT_EQ(r.row.opens.has_value(), r.opens);
    }
    // Having a target is not enough; it must be the section of the very item the row was made
    // from.
    EXPECT_EQ(sections[1].rows[0].opens, SpotifyStoreSection::of(everything.playlists[0]));
    EXPECT_EQ(sections[2].rows[0].opens, SpotifyStoreSection::of(album));
    EXPECT_EQ(sections[3].rows[0].uri, artist.uri);
    EXPECT_EQ(searchPlayLabel(artist.name), QStringLiteral("Play ") + artist.name);
}

TEST(SpotifySearchView, NightListsFourSectionsAndSongsPlayAlone)
{
    SearchRig rig;
    EXPECT_EQ(rig.view.searchField().field().accessibleName(), QStringLiteral("Songs, playlists, albums, artists"));
    for (SpotifySearchType kind : allSpotifySearchTypes())
        EXPECT_FALSE(rig.view.section(kind).isVisible()) << "nothing below the field before a search";

    rig.search(QStringLiteral("night"));
    EXPECT_EQ(rig.spotify.query(), QStringLiteral("night")) << "the field writes the store's query";
    // Indexed by the enum's value, so this list must follow the order in which the search types
    // are declared. The headers are in capitals, unlike the titles searchSections() gives.
    const QStringList headers{"SONGS", "PLAYLISTS", "ALBUMS", "ARTISTS"};
    for (SpotifySearchType kind : allSpotifySearchTypes()) {
        SpotifySearchSectionView &section = rig.view.section(kind);
        EXPECT_TRUE(section.isVisible());
        EXPECT_EQ(section.header().text(), headers[qsizetype(kind)]);
        EXPECT_EQ(section.header().accessibleDescription(), headers[qsizetype(kind)]);
    }
    // Rows and results are matched by index from here on, so their sizes must agree first.
    ASSERT_EQ(rig.view.songRows().size(), rig.spotify.results().tracks.size());
    ASSERT_EQ(rig.view.resultRows(SpotifySearchType::artist).size(), rig.spotify.results().artists.size());

    // The second song is taken on purpose: a request holding the whole list, or a position within
    // it, would differ from one holding this uri alone.
    const SpotifyTrack song = rig.spotify.results().tracks.at(1);
    rig.view.songRows().at(1)->playButton().click();
    // Nothing has been played in this fresh rig, so the first play request found must come from
    // this click.
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return rig.lastPlayed().has_value(); }, 3000));
    EXPECT_EQ(*rig.lastPlayed(), SpotifyPlayRequest::tracks({song.uri})) << "one uri, no position";

    const SpotifyArtist artist = rig.spotify.results().artists.at(0);
    SpotifySearchResultRow *artistRow = rig.view.resultRows(SpotifySearchType::artist).at(0);
    EXPECT_EQ(artistRow->playButton().accessibleName(), QStringLiteral("Play ") + artist.name);
    // The casts give both buttons one common type, which the braced list needs.
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(&artistRow->rowButton()),
                                    static_cast<QAbstractButton *>(&artistRow->playButton())}) {
        // Both passes expect the same request, so the one left by the first pass could pass for
        // the second's. Counting the calls beforehand makes the wait depend on a new one.
        const qsizetype before = rig.service->calls.size();
        button->click();
        ASSERT_TRUE(QTest::qWaitFor([&rig, before] { return rig.service->calls.size() > before && !rig.spotify.busy(); }, 3000));
        EXPECT_EQ(*rig.lastPlayed(), SpotifyPlayRequest::context(artist.uri));
        EXPECT_EQ(rig.spotify.section(), SpotifyStoreSection::search()) << "an artist is played, not opened";
    }
}

TEST(SpotifySearchView, PlaylistRowOpensItsListAndMoreAppends)
{
    SearchRig rig;
    rig.search(QStringLiteral("song"));
    SpotifySearchSectionView &songs = rig.view.section(SpotifySearchType::track);
    ASSERT_TRUE(songs.moreButton().isVisible());
    // Kept for its address: finding the same pointer in front after the click shows that the row
    // widgets were not rebuilt.
    SpotifyTrackRow *first = rig.view.songRows().first();
    const qsizetype shown = rig.view.songRows().size();
    songs.moreButton().click();
    ASSERT_TRUE(QTest::qWaitFor([&rig, shown] { return rig.view.songRows().size() > shown; }, 3000));
    EXPECT_EQ(rig.view.songRows().first(), first) << "rows already shown are kept";
    EXPECT_EQ(rig.view.songRows().size(), rig.spotify.results().tracks.size());

    const SpotifyPlaylist found = rig.spotify.results().playlists.at(0);
    // Puts a message there to be cleared; without it the check for none could pass with nothing
    // done.
    test::seed(rig.spotify).setMessage(QStringLiteral("Added a song."));
    rig.view.resultRows(SpotifySearchType::playlist).at(0)->rowButton().click();
    // Checked without waiting: the section, the cleared message and the list's own section must be
    // in place when the click returns, even if the tracks come later.
    EXPECT_EQ(rig.spotify.section(), SpotifyStoreSection::of(found));
    EXPECT_EQ(rig.spotify.message(), std::nullopt);
    ASSERT_TRUE(rig.spotify.trackList());
    EXPECT_EQ(rig.spotify.trackList()->section, SpotifyStoreSection::of(found));
    EXPECT_EQ(rig.lastPlayed(), std::nullopt) << "opening plays nothing";

    // A screen reader sets the field's whole text; that reaches the store as typing does.
    QAccessible::queryAccessibleInterface(&rig.view.searchField().field())->setText(QAccessible::Value, QStringLiteral("dusk"));
    EXPECT_EQ(rig.spotify.query(), QStringLiteral("dusk"));
    // The other direction: the store is written and the field must follow. Three spaces also make
    // the blank query for the search below.
    rig.spotify.setQuery(QStringLiteral("   "));
    EXPECT_EQ(rig.view.searchField().field().text(), QStringLiteral("   ")) << "the store's query shows in the field";
    QTest::keyClick(&rig.view.searchField().field(), Qt::Key_Return);
    // Empty tracks are awaited here, so the search() helper, which waits for tracks to arrive,
    // cannot be used for a blank query.
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return rig.spotify.results().tracks.isEmpty(); }, 3000));
    for (SpotifySearchType kind : allSpotifySearchTypes())
        EXPECT_FALSE(rig.view.section(kind).isVisible()) << "a blank search clears the results";
    EXPECT_TRUE(rig.view.songRows().isEmpty());
}

TEST(SpotifySearchView, InTheSheetAnAlbumOpensItsTrackList)
{
    FaceplateRig faceplate;
    auto service = std::make_shared<MockSpotifyService>(true, [&faceplate] { return faceplate.store().networkName(); });
    SpotifyStore spotify(faceplate.store(), service);
    SpotifyBrowserSheet sheet(spotify, {});
    spotify.openBrowser();
    sheet.show();
    SpotifySearchView &view = sheet.searchView();
    ASSERT_TRUE(view.isVisible()) << "the search page is the first thing shown";
    QTest::keyClicks(&view.searchField().field(), QStringLiteral("night"));
    QTest::keyClick(&view.searchField().field(), Qt::Key_Return);
    // Waits for the rows and not just for the store's results, because a row is what gets clicked
    // next.
    ASSERT_TRUE(QTest::qWaitFor([&view] { return !view.resultRows(SpotifySearchType::album).isEmpty(); }, 3000));

    const SpotifyAlbum album = spotify.results().albums.at(0);
    test::seed(spotify).setMessage(QStringLiteral("Added a song."));
    view.resultRows(SpotifySearchType::album).at(0)->rowButton().click();
    EXPECT_EQ(spotify.message(), std::nullopt);
    // The list can be present before its tracks have loaded, so both are awaited before the pages
    // are compared.
    ASSERT_TRUE(QTest::qWaitFor([&spotify] { return spotify.trackList() && !spotify.trackList()->tracks.isEmpty(); }, 3000));
    EXPECT_TRUE(sheet.trackListView().isVisible());
    EXPECT_FALSE(view.isVisible());
    // Goes through every sidebar row, so a selection left over from the search page would be
    // caught too.
    for (SpotifySidebarRow *row : sheet.findChildren<SpotifySidebarRow *>())
        EXPECT_FALSE(row->isChecked()) << "an album selects no sidebar row: " << row->text().toStdString();
}
