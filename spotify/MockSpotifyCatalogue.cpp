// The canned catalogue behind MockSpotifyService: five artists, three albums, twelve tracks,
// four playlists, two devices, and what searches generate for a query.
#include "spotify/MockSpotifyService.h"

#include "platform/UnicodeText.h"

#include <array>

namespace tw {

namespace {

// Both values are filled in one pass, so a percent sign inside the id is not taken for a
// placeholder: "track" and "t1" give "spotify:track:t1".
QString uriOf(const char *kind, const QString &id)
{
    return QStringLiteral("spotify:%1:%2").arg(QLatin1String(kind), id);
}

SpotifyArtist makeArtist(const char *id, const char *name)
{
    return {QString::fromLatin1(id), QString::fromUtf8(name), uriOf("artist", QString::fromLatin1(id)), std::nullopt};
}

// artist is a position in fixtureArtists, not an id, so it must be from 0 to 4. Asking through the
// function builds the artists first if nothing has used them yet.
SpotifyAlbum makeAlbum(const char *id, const char *name, int artist)
{
    return {QString::fromLatin1(id), QString::fromUtf8(name), uriOf("album", QString::fromLatin1(id)),
            std::nullopt, QList<SpotifyArtist>{MockSpotifyService::fixtureArtists().at(artist)}};
}

// Makes both the fixed and the generated tracks. artist and album are independent positions, so a
// track's artist may differ from its album's: "Paper Lanterns" is by June Avenue (2) on Tidewater
// (1), an album of Harbor Lights.
SpotifyTrack makeTrack(const QString &id, const QString &name, qint64 durationMS, int artist, int album)
{
    SpotifyTrack track;
    track.trackID = id;
    track.name = name;
    track.uri = uriOf("track", id);
    track.durationMS = durationMS;
    track.artists = QList<SpotifyArtist>{MockSpotifyService::fixtureArtists().at(artist)};
    track.album = MockSpotifyService::fixtureAlbums().at(album);
    return track;
}

SpotifyPlaylist makePlaylist(const char *id, const QString &name, const char *ownerID,
                             const char *ownerName, std::optional<bool> collaborative, qint64 total)
{
    return {QString::fromLatin1(id), name, uriOf("playlist", QString::fromLatin1(id)),
            SpotifyUserRef{QString::fromLatin1(ownerID), QString::fromUtf8(ownerName)},
            collaborative, std::nullopt, total};
}

// In each word (a run between white space and line breaks) the first character upper case
// and the rest lower case.
QString capitalised(const QString &text)
{
    QString out;
    bool wordStart = true;
    // Going by code points keeps a character outside the 16-bit range whole; single QChars would
    // split its surrogate pair.
    const QList<uint> codePoints = text.toUcs4();
    for (const uint codePoint : codePoints) {
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoint), 1);
        const bool separator = unicode::isWhiteSpaceOrNewline(codePoint);
        // Only a separator starts a new word, so "lo-fi BEATS" becomes "Lo-fi Beats". Separators
        // are copied as they are, which keeps runs of spaces.
        out += separator ? character : wordStart ? character.toUpper() : character.toLower();
        wordStart = separator;
    }
    return out;
}

// How many tracks a track search generates.
constexpr int kGeneratedTracksForSong = 24;
constexpr int kGeneratedTracks = 2;
// The first generated track is number 13, after the twelve fixture tracks.
constexpr int kFirstGeneratedNumber = 13;
constexpr qint64 kFirstGeneratedDurationMS = 187000;
constexpr qint64 kGeneratedDurationStepMS = 7000;
// A playlist with no total gets this many tracks.
constexpr qsizetype kDefaultPlaylistLength = 8;
constexpr qsizetype kPlaylistRotationStep = 5;

} // namespace

const QList<SpotifyArtist> &MockSpotifyService::fixtureArtists()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Albums and tracks refer to artists by position; reordering this list changes who
    // performs them.
    static const QList<SpotifyArtist> artists{
        makeArtist("a1", "The Night Owls"), makeArtist("a2", "Harbor Lights"),
        makeArtist("a3", "June Avenue"), makeArtist("a4", "Copper Trio"),
        makeArtist("a5", "Static Bloom"),
    };
    return artists;
}

const QList<SpotifyAlbum> &MockSpotifyService::fixtureAlbums()
{
    static const QList<SpotifyAlbum> albums{
        makeAlbum("al1", "After Hours Club", 0),
        makeAlbum("al2", "Tidewater", 1),
        makeAlbum("al3", "Blue Room Sessions", 3),
    };
    return albums;
}

const QList<SpotifyTrack> &MockSpotifyService::fixtureTracks()
{
    struct Row {
        const char *name;
        qint64 durationMS;
        int artist;
        int album;
    };
    // The order carries meaning: row i becomes id "t" plus i + 1, the first two rows start as the
    // playing and the queued track, and the playlists are cut from this sequence. A new row also
    // calls for a larger array size and kFirstGeneratedNumber.
    static const std::array<Row, 12> rows{{
        {"Midnight Drive", 241000, 0, 0}, {"Low Tide", 198000, 1, 1},
        {"Brass Compass", 312000, 3, 2}, {"Late Train Home", 226000, 0, 0},
        {"Paper Lanterns", 187000, 2, 1}, {"Slow Burn", 275000, 3, 2},
        {"Neon Rain", 203000, 4, 0}, {"Harbor Song", 254000, 1, 1},
        {"Velvet Hours", 289000, 0, 0}, {"Small Talk", 176000, 2, 1},
        {"Amber Steps", 301000, 3, 2}, {"Glass Orbit", 214000, 4, 0},
    }};
    static const QList<SpotifyTrack> tracks = [] {
        QList<SpotifyTrack> out;
        for (qsizetype i = 0; i < qsizetype(rows.size()); ++i)
            out.append(makeTrack(QStringLiteral("t%1").arg(i + 1), QString::fromUtf8(rows[i].name),
                                 rows[i].durationMS, rows[i].artist, rows[i].album));
        return out;
    }();
    return tracks;
}

const QList<SpotifyPlaylist> &MockSpotifyService::fixturePlaylists()
{
    // No total exceeds the twelve tracks, so each equals the length of the list
    // initialPlaylistSongs makes.
    static const QList<SpotifyPlaylist> playlists{
        makePlaylist("p1", QStringLiteral("Dinner Jazz"), kUserID, kUserName, std::nullopt, 9),
        makePlaylist("p2", QStringLiteral("Sunday Reset"), kUserID, kUserName, std::nullopt, 12),
        makePlaylist("p3", QStringLiteral("Morning Coffee"), kUserID, kUserName, std::nullopt, 6),
        makePlaylist("p4", QStringLiteral("Friday Mix"), "friend", "A Friend", true, 7),
    };
    return playlists;
}

const QList<SpotifyDevice> &MockSpotifyService::fixtureDevices()
{
    static const QList<SpotifyDevice> devices{
        {QStringLiteral("mac"), QStringLiteral("MacBook Air"), QStringLiteral("Computer"), false, std::nullopt, std::nullopt},
        {QStringLiteral("phone"), QStringLiteral("iPhone"), QStringLiteral("Smartphone"), true, std::nullopt, std::nullopt},
    };
    return devices;
}

QHash<QString, QList<SpotifyTrack>> MockSpotifyService::initialPlaylistSongs()
{
    const QList<SpotifyTrack> &tracks = fixtureTracks();
    const qsizetype count = tracks.size();
    QHash<QString, QList<SpotifyTrack>> songs;
    for (qsizetype k = 0; k < fixturePlaylists().size(); ++k) {
        const SpotifyPlaylist &playlist = fixturePlaylists()[k];
        // The starts are 0, 5, 10 and 3. "p3" (k = 2, total 6) runs past the end: t11, t12, t1,
        // t2, t3, t4. The remainder needs a track list that is not empty.
        const qsizetype start = (kPlaylistRotationStep * k) % count;
        // Capped at the track count so that wrapping around does not put a track in the same list
        // twice.
        const qsizetype length = std::min<qsizetype>(playlist.total.value_or(kDefaultPlaylistLength), count);
        QList<SpotifyTrack> list;
        for (qsizetype i = 0; i < length; ++i)
            list.append(tracks[(start + i) % count]);
        songs.insert(playlist.id, list);
    }
    return songs;
}

QList<SpotifyTrack> MockSpotifyService::generatedTracks(const QString &query)
{
    // Only the whole word counts, in either case: "SONG" gives 24, "songs" gives 2. With the
    // fixture "Harbor Song" a search for "song" finds 25 tracks, which kSearchLimit splits into
    // pages of 10, 10 and 5.
    const int count = query.toLower() == QLatin1String("song") ? kGeneratedTracksForSong : kGeneratedTracks;
    const QString base = query.isEmpty() ? QStringLiteral("Song") : capitalised(query);
    QList<SpotifyTrack> tracks;
    for (int i = 1; i <= count; ++i) {
        const qint64 durationMS = kFirstGeneratedDurationMS + kGeneratedDurationStepMS * (i - 1);
        // For "jazz" the first is "more1", "Jazz 13", 187000 ms, the second "more2", "Jazz 14",
        // 194000 ms. The remainders keep the positions inside both lists as i grows to 24.
        tracks.append(makeTrack(QStringLiteral("more%1").arg(i),
                                base + QLatin1Char(' ') + QString::number(i + kFirstGeneratedNumber - 1),
                                durationMS, i % fixtureArtists().size(), i % fixtureAlbums().size()));
    }
    return tracks;
}

// The service starts with no songs under "s1" and "s2", so playlistItems refuses them with
// notYourPlaylist; the totals 50 and 32 are only reported.
QList<SpotifyPlaylist> MockSpotifyService::generatedPlaylists(const QString &query)
{
    const QString base = query.isEmpty() ? QStringLiteral("Mix") : capitalised(query);
    return {makePlaylist("s1", base + QStringLiteral(" Classics"), "spotify", "Spotify", std::nullopt, 50),
            makePlaylist("s2", base + QStringLiteral(" for Evenings"), "someone", "Someone", std::nullopt, 32)};
}

} // namespace tw
