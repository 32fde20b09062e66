#pragma once
// The Spotify store's playback part: the track playing on any device and whether it is saved;
// the receiver's playback snapshot with when and for which situation it was read, its
// playlist and next track; and the seek: the preview a drag makes, the commit under way, and
// its message.
#include "spotify/SpotifyPlayback.h"
#include "spotify/SpotifyPlaylist.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace tw {

class SpotifyStorePlayback : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    // Far enough in the past that every age test of a snapshot fails.
    static constexpr TimePoint kLongAgo{Clock::duration::min() / 2};

    SpotifyStorePlayback();

    const std::optional<SpotifyTrack> &nowPlaying() const { return nowPlaying_; }
    std::optional<bool> nowPlayingSaved() const { return nowPlayingSaved_; }
    const std::optional<SpotifyPlaylist> &currentPlaylist() const { return currentPlaylist_; }
    const std::optional<QString> &playlistStatus() const { return playlistStatus_; }
    const QString &upNext() const { return upNext_; }
    const std::optional<SpotifyPlaybackState> &playback() const { return playback_; }
    TimePoint playbackReceivedAt() const { return playbackReceivedAt_; }
    const QString &playbackContext() const { return playbackContext_; }
    const std::optional<QString> &previewContext() const { return previewContext_; }
    const std::optional<QString> &previewTrack() const { return previewTrack_; }
    const std::optional<QString> &previewDevice() const { return previewDevice_; }
    qint64 seekRevision() const { return seekRevision_; }
    std::optional<double> previewMS() const { return previewMS_; }
    bool seeking() const { return seeking_; }
    const std::optional<QString> &seekMessage() const { return seekMessage_; }
    // Not observed: the number of the latest now-playing load, and whether a refresh runs.
    qint64 nowPlayingRevision() const { return nowPlayingRevision_; }
    bool refreshingPlayback() const { return refreshingPlayback_; }

    void setNowPlaying(const std::optional<SpotifyTrack> &value);
    void setNowPlayingSaved(std::optional<bool> value);
    void setCurrentPlaylist(const std::optional<SpotifyPlaylist> &value);
    void setPlaylistStatus(const std::optional<QString> &value);
    void setUpNext(const QString &value);
    // A snapshot has no equality: every write notifies.
    void setPlayback(const std::optional<SpotifyPlaybackState> &value);
    void setPlaybackReceivedAt(TimePoint value);
    void setPlaybackContext(const QString &value);
    void setPreviewContext(const std::optional<QString> &value);
    void setPreviewTrack(const std::optional<QString> &value);
    void setPreviewDevice(const std::optional<QString> &value);
    void setPreviewMS(std::optional<double> value);
    void setSeeking(bool value);
    void setSeekMessage(const std::optional<QString> &value);
    void setRefreshingPlayback(bool value) { refreshingPlayback_ = value; }

    // A new now-playing load: its number. Loads with an older number drop their replies.
    qint64 beginNowPlayingLoad() { return ++nowPlayingRevision_; }
    // Every now-playing load still waiting drops its reply.
    void dropNowPlayingLoads() { ++nowPlayingRevision_; }
    // Forgets the seek preview and raises seekRevision (also without a preview).
    void cancelSeekPreview();
    // A new seek commit: raises seekRevision and gives it.
    qint64 beginSeek();
    // The snapshot and what goes with it are gone; the next-track line says why.
    void clear(bool signedIn);
    // The track's duration in the snapshot, 0 when unknown.
    qint64 durationMS() const;
    // A snapshot of the situation with this context key, with a position and a duration.
    bool hasCurrentPlayback(const QString &contextKey) const;
    // The position shown at `at`: the preview while it belongs to this snapshot, else the
    // snapshot's position moved on while it plays, within the track.
    double positionMS(TimePoint at, const QString &contextKey) const;
    // The playing track goes with the account.
    void forgetAccount();
    // The now-playing playlist line: what stands in for the snapshot's playlist text while the
    // receiver is off, nobody is signed in or no snapshot has been read.
    QString playlistLine(bool receiverOn, bool signedIn) const;

Q_SIGNALS:
    void nowPlayingChanged();
    void nowPlayingSavedChanged();
    void currentPlaylistChanged();
    void playlistStatusChanged();
    void upNextChanged();
    void playbackChanged();
    void playbackReceivedAtChanged();
    void playbackContextChanged();
    void previewContextChanged();
    void previewTrackChanged();
    void previewDeviceChanged();
    void seekRevisionChanged();
    void previewMSChanged();
    void seekingChanged();
    void seekMessageChanged();

private:
    void setSeekRevision(qint64 value);

    std::optional<SpotifyTrack> nowPlaying_;
    std::optional<bool> nowPlayingSaved_;
    qint64 nowPlayingRevision_ = 0;
    std::optional<SpotifyPlaylist> currentPlaylist_;
    std::optional<QString> playlistStatus_;
    QString upNext_;
    std::optional<SpotifyPlaybackState> playback_;
    TimePoint playbackReceivedAt_ = kLongAgo;
    QString playbackContext_;
    bool refreshingPlayback_ = false;
    std::optional<QString> previewContext_;
    std::optional<QString> previewTrack_;
    std::optional<QString> previewDevice_;
    qint64 seekRevision_ = 0;
    std::optional<double> previewMS_;
    bool seeking_ = false;
    std::optional<QString> seekMessage_;
};

} // namespace tw
