// The Spotify browser's models: which cover a tile fetches (and which it never fetches), the
// track list's header per section and its footer, duration text, which rows offer removal,
// the add-to-playlist items, the device picker's rows and the settings section's enablement.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "ui/SpotifyBrowser/AddToPlaylistModel.h"
#include "ui/SpotifyBrowser/SpotifyArtworkModel.h"
#include "ui/SpotifyBrowser/SpotifyDevicePickerModel.h"
#include "ui/Settings/SpotifySettingsModel.h"
#include "ui/SpotifyBrowser/SpotifyTrackListModel.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;

namespace {

// A width of nullopt stands for a cover listed without one, which the chooser has to handle
// differently from a known width.
SpotifyImage image(const char *url, std::optional<qint64> width)
{
    return {QString::fromUtf8(url), width, std::nullopt};
}

// Name and URI are derived from the id, so "p" gives "List p" and "spotify:playlist:p". Absent
// values for collaborative and total stay absent and do not become false or 0, because the models
// treat a missing count differently.
SpotifyPlaylist playlist(const char *id, std::optional<const char *> ownerID, std::optional<const char *> ownerName,
                         std::optional<bool> collaborative, std::optional<qint64> total)
{
    SpotifyPlaylist p;
    p.id = QString::fromLatin1(id);
    p.name = QStringLiteral("List ") + p.id;
    p.uri = QStringLiteral("spotify:playlist:") + p.id;
    // An owner exists only when an id is given; an ownerName passed without an ownerID is dropped.
    if (ownerID) {
        p.owner = SpotifyUserRef{QString::fromLatin1(*ownerID), std::nullopt};
        if (ownerName)
            p.owner->displayName = QString::fromUtf8(*ownerName);
    }
    p.collaborative = collaborative;
    p.total = total;
    return p;
}

// Only name and URI are filled in; a test that needs artists sets them on the returned track.
SpotifyTrack track(const char *name, const char *uri)
{
    SpotifyTrack t;
    t.name = QString::fromUtf8(name);
    t.uri = QString::fromLatin1(uri);
    return t;
}

// Passing nullopt as id leaves deviceID unset, which makes the device identifiable by its name
// alone. The picker test relies on this for the receiver and the phone.
SpotifyDevice device(std::optional<const char *> id, const char *name, bool active = false)
{
    SpotifyDevice d;
    if (id)
        d.deviceID = QString::fromLatin1(*id);
    d.name = QString::fromUtf8(name);
    d.type = QStringLiteral("Computer");
    d.isActive = active;
    return d;
}

// A store over the mock service, signed in unless told otherwise. Tests change the service's
// public fields and then have the store refresh, or seed the store directly.
struct SpotifyModelRig {
    explicit SpotifyModelRig(bool signedIn = true)
        : service(std::make_shared<MockSpotifyService>(signedIn, [] { return std::nullopt; })),
          spotify(faceplate.store(), service)
    {
    }
    // Members are built in declaration order and destroyed in reverse. The store is made from the
    // faceplate's store and the service, so it has to stay last.
    FaceplateRig faceplate;
    std::shared_ptr<MockSpotifyService> service;
    SpotifyStore spotify;
};

} // namespace

// The wanted width is twice the tile size. Size 72 asks for 144, so 300 wins over 640; size 150
// asks for exactly 300, which still qualifies; size 400 asks for 800, which none reaches, so the
// widest is taken.
TEST(SpotifyArtworkModel, ChoosesTheSmallestCoverTwiceTheTileElseTheWidest)
{
    const QList<SpotifyImage> sizes = {image("https://i/640", 640), image("https://i/300", 300), image("https://i/64", 64)};
    // A missing width counts as 0. For size 10 the wanted 20 is not reached and the fallback
    // applies; for size 0 the wanted width is 0, so both covers qualify.
    const QList<SpotifyImage> noWidths = {image("https://i/a", std::nullopt), image("https://i/b", std::nullopt)};
    // Ties go opposite ways: among equal covers that qualify the first listed wins, while in the
    // fallback to the widest the last listed wins. The next list covers the second case.
    const QList<SpotifyImage> sameQualifying = {image("https://i/first", 300), image("https://i/second", 300)};
    const QList<SpotifyImage> sameWidest = {image("https://i/first", 100), image("https://i/second", 100)};
    // Size 300 asks for 600, so the malformed 640 entry is chosen. The usable 64 one must not step
    // in, since the address is parsed only after the choice is made.
    const QList<SpotifyImage> badChosen = {image("https://i/ok", 64), image("http://[bad", 640)};
    struct Case {
        const char *name;
        std::optional<QList<SpotifyImage>> images;
        double size;
        const char *expected; // nullptr: no URL
    };
    const Case cases[] = {
        {"absent", std::nullopt, 40, nullptr},
        {"empty", QList<SpotifyImage>{}, 40, nullptr},
        {"size 40 takes 300", sizes, 40, "https://i/300"},
        {"size 72 takes 300", sizes, 72, "https://i/300"},
        {"size 400: none reaches 800, the widest", sizes, 400, "https://i/640"},
        {"exactly twice qualifies", sizes, 150, "https://i/300"},
        {"no widths, size above 0: the last listed", noWidths, 10, "https://i/b"},
        {"no widths, size 0: the first listed", noWidths, 0, "https://i/a"},
        {"equal qualifying widths: the first listed", sameQualifying, 20, "https://i/first"},
        {"equal widest, none qualifies: the last listed", sameWidest, 400, "https://i/second"},
        {"the chosen url is malformed: none, no other is tried", badChosen, 300, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QUrl> url = artworkImageURL(c.images, c.size);
        if (c.expected)
            EXPECT_EQ(url, QUrl(QString::fromLatin1(c.expected)));
        else
            EXPECT_EQ(url, std::nullopt);
    }
}

// Each list holds one cover of width 640, well above the 80 wanted for a tile of 40, so the choice
// is fixed and the result depends on the address alone. The scheme matches in either letter case,
// and an address without a host is refused.
TEST(SpotifyArtworkModel, FetchesOnlyWebAddresses)
{
    const struct {
        const char *url;
        bool fetched;
    } cases[] = {
        {"https://i.scdn.co/image/ab67", true},
        {"http://127.0.0.1:8080/cover.png", true},
        {"HTTPS://I.SCDN.CO/x", true},
        {"file:///etc/passwd", false},
        {"file:cover.png", false},
        {"ftp://host/cover.png", false},
        {"data:image/png;base64,AAAA", false},
        {"qrc:/icons/cover.png", false},
        {"http:///nohost", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const QList<SpotifyImage> images = {image(c.url, 640)};
        EXPECT_EQ(artworkFetchURL(images, 40).has_value(), c.fetched);
    }
}

TEST(SpotifyTrackListModel, HeaderPerSection)
{
    SpotifyAlbum album;
    album.name = QStringLiteral("Blue Hour");
    album.images = QList<SpotifyImage>{image("https://i/a", 300)};
    // The copy is taken before the artists are assigned. Moved below that assignment, it would
    // carry them too and the case without artists would test nothing.
    SpotifyAlbum bareAlbum = album;
    album.artists = QList<SpotifyArtist>{{QStringLiteral("a1"), QStringLiteral("Ann"), {}, {}},
                                         {QStringLiteral("a2"), QStringLiteral("Bo & Co"), {}, {}}};
    // The section's own copy says 12 while the store's entry with the same id says 14, so the
    // expected "14 songs" shows that the store's count wins. For "q" the store has no count and
    // the section's 3 is used; "z" is not in the store at all.
    const SpotifyPlaylist held = playlist("p", "u", "Owner", false, 12);
    const QList<SpotifyPlaylist> storeLists = {playlist("p", "u", "Owner", false, 14), playlist("q", "u", "Owner", false, std::nullopt)};
    const QList<SpotifyTrack> one = {track("One", "spotify:track:1")};
    struct Case {
        const char *name;
        SpotifyStoreSection section;
        QList<SpotifyTrack> tracks;
        const char *symbol, *title, *subtitle;
        // Play is expected off only for Liked Songs with no tracks loaded. The playlist, album and
        // search cases keep it on although their track lists are empty too.
        bool play;
    };
    const Case cases[] = {
        {"playlist: owner · the store's count", SpotifyStoreSection::of(held), {}, "music.note.list", "List p", "Owner · 14 songs", true},
        {"playlist the store does not count: its own total",
         SpotifyStoreSection::of(playlist("q", "u", "Owner", false, 3)), {}, "music.note.list", "List q", "Owner · 3 songs", true},
        {"playlist, no owner name", SpotifyStoreSection::of(playlist("z", "u", std::nullopt, false, 1)), {}, "music.note.list", "List z", "1 songs", true},
        {"playlist, owner only", SpotifyStoreSection::of(playlist("z", "u", "Owner", false, std::nullopt)), {}, "music.note.list", "List z", "Owner", true},
        {"playlist, neither part", SpotifyStoreSection::of(playlist("z", std::nullopt, std::nullopt, false, std::nullopt)), {}, "music.note.list", "List z", "", true},
        {"album: artists joined", SpotifyStoreSection::of(album), {}, "square.stack", "Blue Hour", "Ann, Bo & Co", true},
        {"album without artists", SpotifyStoreSection::of(bareAlbum), {}, "square.stack", "Blue Hour", "", true},
        {"liked, empty: Play off", SpotifyStoreSection::liked(), {}, "heart.fill", "Liked Songs", "0 songs", false},
        {"liked, one loaded: never singular", SpotifyStoreSection::liked(), one, "heart.fill", "Liked Songs", "1 songs", true},
        {"search", SpotifyStoreSection::search(), {}, "music.note.list", "", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SpotifyStoreTrackList list;
        list.section = c.section;
        list.tracks = c.tracks;
        const TrackListHeader header = trackListHeader(list, storeLists);
        EXPECT_EQ(header.symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(header.title, QString::fromUtf8(c.title));
        // QString treats null and empty as equal, so "" matches a subtitle that was never set as
        // well as one set to empty text.
        EXPECT_EQ(header.subtitle, QString::fromUtf8(c.subtitle));
        EXPECT_EQ(header.playEnabled, c.play);
    }
}

TEST(SpotifyTrackListModel, FooterDurationAndLabels)
{
    SpotifyStoreTrackList list;
    EXPECT_EQ(trackListFooter(list), TrackListFooter::none);
    list.nextOffset = 50;
    EXPECT_EQ(trackListFooter(list), TrackListFooter::more);
    // The offset of 50 is still set here, so this checks that loading takes precedence over a
    // further page.
    list.loading = true; // never both
    EXPECT_EQ(trackListFooter(list), TrackListFooter::progress);

    // Milliseconds are cut to whole seconds, not rounded: 185999 gives 185 s, or 3:05, and 59999
    // stays at 0:59. Minutes run on past an hour, hence 60:00.
    const struct {
        qint64 ms;
        const char *text;
    } durations[] = {{185999, "3:05"}, {59999, "0:59"}, {3600000, "60:00"}, {0, "0:00"}};
    for (const auto &d : durations)
        EXPECT_EQ(trackDurationText(d.ms), QString::fromLatin1(d.text)) << d.ms;

    // The names contain place markers on purpose. Chained QString::arg calls would put the artist
    // into the "%1" that came in with the track name, so both names have to be inserted without
    // being scanned again. The "&" must also stay single.
    SpotifyTrack t = track("100% %1 & More", "spotify:track:x");
    t.artists = QList<SpotifyArtist>{{QStringLiteral("a"), QStringLiteral("%2 Ann"), {}, {}}};
    EXPECT_EQ(trackPlayLabel(t), QStringLiteral("Play 100% %1 & More by %2 Ann"));
    EXPECT_EQ(trackMoreLabel(t), QStringLiteral("More for 100% %1 & More"));
}

// Removal needs a playlist that the user owns or that is collaborative. Ownership goes by the
// owner's id, and a playlist with neither owner nor collaborative flag is not offered.
TEST(SpotifyTrackListModel, RemovalOnlyFromPlaylistsTheUserMayEdit)
{
    SpotifyModelRig rig;
    // Using the mock's own user id as owner makes a playlist count as the signed-in user's; the
    // display name "Me" plays no part.
    const char *me = MockSpotifyService::kUserID;
    struct Case {
        const char *name;
        SpotifyStoreSection section;
        bool offered;
    };
    const Case cases[] = {
        {"own playlist", SpotifyStoreSection::of(playlist("a", me, "Me", false, 1)), true},
        {"collaborative of another", SpotifyStoreSection::of(playlist("b", "other", "O", true, 1)), true},
        {"another's", SpotifyStoreSection::of(playlist("c", "other", "O", false, 1)), false},
        {"no owner", SpotifyStoreSection::of(playlist("d", std::nullopt, std::nullopt, std::nullopt, 1)), false},
        {"album", SpotifyStoreSection::of(SpotifyAlbum{}), false},
        {"liked", SpotifyStoreSection::liked(), false},
        {"search", SpotifyStoreSection::search(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SpotifyStoreTrackList list;
        list.section = c.section;
        EXPECT_EQ(trackListRemovableFrom(rig.spotify, list).has_value(), c.offered);
    }
}

TEST(SpotifyTrackListModel, NowPlayingSpeakerOnlyWhileSignedIn)
{
    SpotifyModelRig rig;
    const SpotifyTrack playing = track("Night", "spotify:track:n");
    // The same track is asked about before and after signing out, so the sign-in state is what
    // changes the answer. Another track shows its position as text, or nothing when it has none.
    test::seed(rig.spotify).setNowPlaying(playing);
    EXPECT_TRUE(trackLeading(rig.spotify, playing, 3).speaker);
    EXPECT_EQ(trackLeading(rig.spotify, track("Day", "spotify:track:d"), 3).number, QStringLiteral("3"));
    EXPECT_EQ(trackLeading(rig.spotify, track("Day", "spotify:track:d"), std::nullopt).number, QString());
    rig.service->signedIn = false;
    // Changing the mock's flag does not reach the store by itself; the store has to read the
    // sign-in state again first.
    rig.spotify.refreshSignInState();
    EXPECT_FALSE(trackLeading(rig.spotify, playing, 3).speaker);
}

TEST(AddToPlaylistModel, NewPlaylistDividerThenEditablePlaylistsInOrder)
{
    SpotifyModelRig rig;
    const char *me = MockSpotifyService::kUserID;
    SpotifyPlaylist twinA = playlist("t1", me, "Me", false, 1);
    SpotifyPlaylist twinB = playlist("t2", me, "Me", false, 1);
    // Both lists get one name, overwriting "List t1" and "List t2", so only their ids can show
    // that neither was merged or dropped.
    twinA.name = twinB.name = QStringLiteral("Same & Name");
    // The first playlist belongs to someone else and is not collaborative, so it is left out. The
    // other three keep the store's order, which with the two fixed entries makes five.
    test::seed(rig.spotify).setPlaylists({playlist("other", "x", "X", false, 1), twinA, playlist("collab", "x", "X", true, 1), twinB});
    const QList<AddToPlaylistEntry> entries = addToPlaylistEntries(rig.spotify);
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0].kind, AddToPlaylistEntry::Kind::newPlaylist);
    EXPECT_EQ(entries[0].title, QStringLiteral("New Playlist…"));
    EXPECT_EQ(entries[1].kind, AddToPlaylistEntry::Kind::divider);
    QStringList ids;
    // Starts at 2 because the two leading entries are not playlists, and the loop dereferences the
    // playlist of each entry it visits.
    for (qsizetype i = 2; i < entries.size(); ++i)
        ids << entries[i].playlist->id;
    EXPECT_EQ(ids, QStringList({"t1", "collab", "t2"}));
    EXPECT_EQ(entries[2].title, QStringLiteral("Same & Name"));

    test::seed(rig.spotify).setPlaylists({playlist("other", "x", "X", false, 1)});
    EXPECT_EQ(addToPlaylistEntries(rig.spotify).size(), 2); // "New Playlist…" and the divider only
}

TEST(SpotifyDevicePickerModel, TargetActiveAndEmptyNotice)
{
    SpotifyModelRig rig;
    DevicePickerState empty = devicePickerState(rig.spotify);
    EXPECT_TRUE(empty.showsEmptyNotice);
    // With no devices the notice shows only when nothing is loading. The flag is cleared again
    // below so that it does not affect the cases that follow.
    test::seed(rig.spotify).setLoadingDevices(true);
    EXPECT_FALSE(devicePickerState(rig.spotify).showsEmptyNotice);
    EXPECT_TRUE(devicePickerState(rig.spotify).loading);
    test::seed(rig.spotify).setLoadingDevices(false);

    // The receiver's entry: its network name, padded and in other letter case.
    const std::optional<QString> networkName = rig.faceplate.store().networkName();
    ASSERT_TRUE(networkName);
    // Two leading spaces, lower case and a trailing tab: the entry matches the receiver only if
    // the comparison trims and ignores case.
    const QString receiverEntry = QStringLiteral("  ") + networkName->toLower() + QStringLiteral("\t");
    // The order fixes the row indices used below: 0 and 2 share the name "Kitchen" but differ in
    // id, 1 is the receiver and 3 the phone, both without an id.
    const QList<SpotifyDevice> devices = {device("d1", "Kitchen", true), device(std::nullopt, receiverEntry.toUtf8().constData()),
                                          device("d3", "Kitchen"), device(std::nullopt, "Phone")};
    test::seed(rig.spotify).setDevices(devices);
    struct Case {
        const char *name;
        std::optional<QString> chosen;
        std::optional<int> target; // row index
    };
    // Choosing "d3" has to mark row 2 and not row 0, although both read "Kitchen". An id that
    // matches no device falls back to the receiver in row 1, just as when nothing is chosen.
    const Case cases[] = {
        {"nothing chosen: the receiver by name, trimmed, any case", std::nullopt, 1},
        {"chosen by id, not by a same-named device", QStringLiteral("d3"), 2},
        {"a device without id is keyed by name", QStringLiteral("Phone"), 3},
        {"the chosen device is gone: back to the receiver", QStringLiteral("gone"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::seed(rig.spotify).setChosenDeviceID(c.chosen);
        const DevicePickerState state = devicePickerState(rig.spotify);
        EXPECT_FALSE(state.showsEmptyNotice);
        ASSERT_EQ(state.rows.size(), devices.size());
        for (int i = 0; i < state.rows.size(); ++i) {
            // Comparing for every row, not just the expected one, also proves that no second row
            // is marked as target.
            EXPECT_EQ(state.rows[i].isTarget, c.target == i) << i;
            // Being active is independent of being the target: row 0 stays the active one
            // whichever device is chosen.
            EXPECT_EQ(state.rows[i].isActive, i == 0) << i;
        }
    }
    // With the receiver's entry removed as well, a chosen id that is gone has nothing to fall back
    // to, so no row may be marked.
    test::seed(rig.spotify).setDevices({devices[0], devices[2], devices[3]});
    test::seed(rig.spotify).setChosenDeviceID(QStringLiteral("gone"));
    for (const DevicePickerRow &row : devicePickerState(rig.spotify).rows)
        EXPECT_FALSE(row.isTarget) << row.device.name.toStdString();
}

TEST(SpotifySettingsModel, Enablement)
{
    // A null store is valid input and yields a section that is not shown.
    EXPECT_FALSE(spotifySettingsState(nullptr).shown);

    SpotifyModelRig rig(false);
    struct Case {
        const char *name;
        const char *clientID;
        bool signingIn;
        bool signInEnabled;
    };
    // Only spaces and tabs are trimmed before the test for emptiness: " \t " becomes empty and
    // disables sign-in, while "\n" survives and enables it. A sign-in under way disables the
    // button whatever the id.
    const Case cases[] = {
        {"an id", "abc123", false, true},
        {"spaces only", "   ", false, false},
        {"tabs and spaces", " \t ", false, false},
        {"a newline alone still counts", "\n", false, true},
        {"empty", "", false, false},
        {"while signing in", "abc123", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig.spotify.setClientID(QString::fromLatin1(c.clientID));
        test::seed(rig.spotify).setSigningIn(c.signingIn);
        const SpotifySettingsState s = spotifySettingsState(&rig.spotify);
        EXPECT_TRUE(s.shown);
        EXPECT_FALSE(s.signedIn);
        // While signed out the id field stays editable in every case, even during a sign-in; only
        // the button and the progress display change.
        EXPECT_TRUE(s.clientIDEnabled);
        EXPECT_EQ(s.signInEnabled, c.signInEnabled);
        EXPECT_EQ(s.showsProgress, c.signingIn);
    }
    // The last case leaves the flag set, so it is cleared before the signed-in state is examined.
    test::seed(rig.spotify).setSigningIn(false);

    rig.service->signedIn = true;
    // Signed in without a known user name, the section shows a dash in its place and locks the
    // client id. The name appears once the service supplies it and the store refreshes again.
    rig.service->userNameWhileSignedIn = std::nullopt;
    rig.spotify.refreshSignInState();
    SpotifySettingsState in = spotifySettingsState(&rig.spotify);
    EXPECT_TRUE(in.signedIn);
    EXPECT_FALSE(in.clientIDEnabled);
    EXPECT_EQ(in.signedInAs, QStringLiteral("—"));
    rig.service->userNameWhileSignedIn = QStringLiteral("mock-user");
    rig.spotify.refreshSignInState();
    EXPECT_EQ(spotifySettingsState(&rig.spotify).signedInAs, QStringLiteral("mock-user"));
}
