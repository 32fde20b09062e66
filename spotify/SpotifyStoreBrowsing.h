#pragma once
// The Spotify store's browsing part: the browser sheet (shown, its section), the search (the
// query typed, the one searched, its results), the user's playlists with their next page, the
// open track list, and the browser's message line.
#include "spotify/SpotifySearch.h"
#include "spotify/SpotifyStoreTypes.h"

#include <QObject>

#include <optional>

namespace tw {

class SpotifyStoreBrowsing : public QObject {
    Q_OBJECT
public:
    bool browserShown() const { return browserShown_; }
    const SpotifyStoreSection &section() const { return section_; }
    const QString &query() const { return query_; }
    const QString &searchedQuery() const { return searchedQuery_; }
    const SpotifyStoreSearchResults &results() const { return results_; }
    bool searching() const { return searching_; }
    const QList<SpotifyPlaylist> &playlists() const { return playlists_; }
    std::optional<qint64> playlistsNextOffset() const { return playlistsNextOffset_; }
    const std::optional<SpotifyStoreTrackList> &trackList() const { return trackList_; }
    const std::optional<QString> &message() const { return message_; }

    void setBrowserShown(bool value);
    void setSection(const SpotifyStoreSection &value);
    void setQuery(const QString &value);
    void setSearchedQuery(const QString &value);
    void setResults(const SpotifyStoreSearchResults &value);
    void setSearching(bool value);
    void setPlaylists(const QList<SpotifyPlaylist> &value);
    void setPlaylistsNextOffset(std::optional<qint64> value);
    void setTrackList(const std::optional<SpotifyStoreTrackList> &value);
    void setMessage(const std::optional<QString> &value);

    // The results with each page of a search reply appended to its list, and its next offset
    // moved or removed.
    static SpotifyStoreSearchResults appended(SpotifyStoreSearchResults results, const SpotifySearchResponse &response);
    // The same, applied to the results held.
    void appendSearchResponse(const SpotifySearchResponse &response);
    // Takes every track with this uri out of the shown list, keeping the others in order;
    // notifies always, also without a list.
    void removeTracksInPlace(const QString &uri);
    // Moves the song count of the first playlist with this id by `change` (never below 0).
    void adjustPlaylistTotal(const QString &playlistID, qint64 change);
    bool trackListShowsPlaylist(const SpotifyPlaylist &playlist) const;
    // What was loaded for the account goes: results, playlists and the track list.
    void forgetAccount();

Q_SIGNALS:
    void browserShownChanged();
    void sectionChanged();
    void queryChanged();
    void searchedQueryChanged();
    void resultsChanged();
    void searchingChanged();
    void playlistsChanged();
    void playlistsNextOffsetChanged();
    void trackListChanged();
    void messageChanged();

private:
    bool browserShown_ = false;
    SpotifyStoreSection section_ = SpotifyStoreSection::search();
    QString query_;
    QString searchedQuery_;
    SpotifyStoreSearchResults results_;
    bool searching_ = false;
    QList<SpotifyPlaylist> playlists_;
    std::optional<qint64> playlistsNextOffset_;
    std::optional<SpotifyStoreTrackList> trackList_;
    std::optional<QString> message_;
};

} // namespace tw
