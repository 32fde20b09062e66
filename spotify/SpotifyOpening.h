#pragma once
// SpotifyOpening: how the Spotify hand-off finds and opens Spotify, the installed app or its
// web player; a desktop implementation and a dry run that only logs.

#include <QString>
#include <QUrl>

#include <optional>

namespace tw {

// What the hand-off opens: the installed app (its desktop entry's file) or the web player.
struct SpotifyHandoffTarget {
    enum class Kind { app, web };
    Kind kind = Kind::web;
    QUrl url;

    static SpotifyHandoffTarget app(QUrl url) { return {Kind::app, std::move(url)}; }
    static SpotifyHandoffTarget web(QUrl url) { return {Kind::web, std::move(url)}; }
    friend bool operator==(const SpotifyHandoffTarget &, const SpotifyHandoffTarget &) = default;
};

inline constexpr auto kSpotifyBundleID = "com.spotify.client";

class SpotifyOpening {
public:
    virtual ~SpotifyOpening() = default;
    // The installed application with this identifier, as a file URL of its desktop entry.
    virtual std::optional<QUrl> applicationURL(const QString &bundleID) const;
    virtual void open(const SpotifyHandoffTarget &target) const = 0;
};

// Opens through the desktop: `gio launch` for the app, `xdg-open` for the web player.
class WorkspaceSpotifyOpener : public SpotifyOpening {
public:
    void open(const SpotifyHandoffTarget &target) const override;
};

// Opens nothing; logs "Dry run: would open Spotify app at <path>" or "Dry run: would open <url>".
class DryRunSpotifyOpener : public SpotifyOpening {
public:
    void open(const SpotifyHandoffTarget &target) const override;
};

} // namespace tw
