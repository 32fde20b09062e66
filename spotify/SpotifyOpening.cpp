/*
 * Looks for an application's desktop entry on this machine and opens a target, either that entry
 * or a web address. The lookup sits in the base class, so the real opener and the dry run find the
 * same app and differ only in open().
 */
#include "spotify/SpotifyOpening.h"

#include "platform/DesktopApps.h"

#include <QDebug>

namespace tw {
namespace {

// The desktop entries under which Spotify installs itself (distribution package, Flatpak).
QStringList desktopEntriesFor(const QString &bundleID)
{
    // The second name has a capital C that the identifier lacks, so the general rule below would
    // not produce it.
    if (bundleID == QLatin1String(kSpotifyBundleID))
        return {QStringLiteral("spotify.desktop"), QStringLiteral("com.spotify.Client.desktop")};
    return {bundleID + QStringLiteral(".desktop")};
}

} // namespace

std::optional<QUrl> SpotifyOpening::applicationURL(const QString &bundleID) const
{
    if (const auto path = findDesktopEntry(desktopEntriesFor(bundleID)))
        return QUrl::fromLocalFile(*path);
    return std::nullopt;
}

void WorkspaceSpotifyOpener::open(const SpotifyHandoffTarget &target) const
{
    // An app target must hold a file URL: toLocalFile() gives an empty path for any other scheme.
    if (target.kind == SpotifyHandoffTarget::Kind::app)
        launchDesktopEntry(target.url.toLocalFile());
    else
        openUrlWithDesktop(target.url);
}

void DryRunSpotifyOpener::open(const SpotifyHandoffTarget &target) const
{
    // noquote() prints the text without added quotes or escapes.
    if (target.kind == SpotifyHandoffTarget::Kind::app)
        qInfo().noquote() << QStringLiteral("Dry run: would open Spotify app at %1").arg(target.url.toLocalFile());
    else
        qInfo().noquote() << QStringLiteral("Dry run: would open %1").arg(target.url.toString());
}

} // namespace tw
