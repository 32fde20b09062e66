#pragma once
// What plays where: the playback snapshot, its context, and the queue. Read from JSON only.

#include "spotify/Lossy.h"
#include "spotify/SpotifyCatalogue.h"
#include "spotify/SpotifyDevice.h"

#include <QList>
#include <QString>

#include <optional>

namespace tw {

// What the playback was started from.
struct SpotifyPlaybackContext {
    QString type; // such as "playlist" or "album"
    QString uri;

    // The playlist id of a "playlist" context with a uri "spotify:playlist:<id>"; none for
    // every other context.
    std::optional<QString> playlistID() const;

    static SpotifyPlaybackContext fromJson(const SpotifyJsonNode &json);
    friend bool operator==(const SpotifyPlaybackContext &, const SpotifyPlaybackContext &) = default;
};

// One snapshot of the player. "actions" → "seeking" and "actions" → "disallows" → "seeking"
// each say, when true, that the position may not be changed; the record does not judge.
struct SpotifyPlaybackState {
    struct Disallows {
        std::optional<bool> seeking;
        static Disallows fromJson(const SpotifyJsonNode &json);
    };
    struct Actions {
        std::optional<bool> seeking;
        std::optional<Disallows> disallows;
        static Actions fromJson(const SpotifyJsonNode &json);
    };

    std::optional<qint64> progressMS;
    std::optional<bool> isPlaying;
    std::optional<Actions> actions;
    std::optional<SpotifyDevice> device;
    std::optional<SpotifyPlaybackContext> context;
    // Absent for a missing or null "item"; present but empty for an item that does not read.
    std::optional<Lossy<SpotifyTrack>> item;

    static SpotifyPlaybackState fromJson(const SpotifyJsonNode &json);
};

// The queue endpoint's reply; entries that do not read are left empty for the caller to skip.
struct SpotifyQueue {
    std::optional<Lossy<SpotifyTrack>> currentlyPlaying;
    QList<Lossy<SpotifyTrack>> queue;

    static SpotifyQueue fromJson(const SpotifyJsonNode &json);
};

} // namespace tw
