#pragma once
// SpotifyStoreSeed: a test's way to put a SpotifyStore into a state before the step under test
// (a message shown, devices listed, a track playing), where driving the operations there would
// only repeat other tests. The store keeps these writes private; this is their one caller.
#include "spotify/SpotifyStore.h"

namespace tw::test {

class SpotifyStoreSeed {
public:
    explicit SpotifyStoreSeed(SpotifyStore &store) : s_(store) {}

    // clang-format off
    SpotifyStoreSeed &setSigningIn(bool v) { s_.setSigningIn(v); return *this; }
    SpotifyStoreSeed &setSettingsMessage(const std::optional<QString> &v) { s_.setSettingsMessage(v); return *this; }
    SpotifyStoreSeed &setSection(const SpotifyStore::Section &v) { s_.setSection(v); return *this; }
    SpotifyStoreSeed &setSearchedQuery(const QString &v) { s_.setSearchedQuery(v); return *this; }
    SpotifyStoreSeed &setResults(const SpotifyStore::SearchResults &v) { s_.setResults(v); return *this; }
    SpotifyStoreSeed &setPlaylists(const QList<SpotifyPlaylist> &v) { s_.setPlaylists(v); return *this; }
    SpotifyStoreSeed &setPlaylistsNextOffset(std::optional<qint64> v) { s_.setPlaylistsNextOffset(v); return *this; }
    SpotifyStoreSeed &setTrackList(const std::optional<SpotifyStore::TrackList> &v) { s_.setTrackList(v); return *this; }
    SpotifyStoreSeed &setMessage(const std::optional<QString> &v) { s_.setMessage(v); return *this; }
    SpotifyStoreSeed &setDevices(const QList<SpotifyDevice> &v) { s_.setDevices(v); return *this; }
    SpotifyStoreSeed &setChosenDeviceID(const std::optional<QString> &v) { s_.setChosenDeviceID(v); return *this; }
    SpotifyStoreSeed &setLoadingDevices(bool v) { s_.setLoadingDevices(v); return *this; }
    SpotifyStoreSeed &setBusy(bool v) { s_.setBusy(v); return *this; }
    SpotifyStoreSeed &setNowPlaying(const std::optional<SpotifyTrack> &v) { s_.setNowPlaying(v); return *this; }
    SpotifyStoreSeed &setNowPlayingSaved(std::optional<bool> v) { s_.setNowPlayingSaved(v); return *this; }
    SpotifyStoreSeed &setPlayback(const std::optional<SpotifyPlaybackState> &v) { s_.setPlayback(v); return *this; }
    SpotifyStoreSeed &setSeeking(bool v) { s_.setSeeking(v); return *this; }
    // clang-format on

private:
    SpotifyStore &s_;
};

inline SpotifyStoreSeed seed(SpotifyStore &store)
{
    return SpotifyStoreSeed(store);
}

} // namespace tw::test
