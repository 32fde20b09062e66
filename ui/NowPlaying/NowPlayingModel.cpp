/*
 * Boils the receiver's store, the computer-audio presentation and an optional Spotify store down
 * to plain values for the panel to draw. nowPlayingState fills its result in a fixed order,
 * because later fields read earlier ones: on and presentation decide the title, subtitle and mode,
 * and spotifyControls reads both at the end. The functions keep nothing between calls, so a caller
 * builds the state again after a change.
 */
#include "ui/NowPlaying/NowPlayingModel.h"

#include "receiver/FavouriteInput.h"
#include "spotify/SpotifyStore.h"
#include "store/ReceiverStore.h"

namespace tw {
namespace {
constexpr auto kAwaitedName = "this receiver";

QString nameOrFallback(const std::optional<QString> &name)
{
    return name && !name->isEmpty() ? *name : QString::fromLatin1(kAwaitedName);
}

// A dash stands for an unknown input. An ID with no entry in the receiver's name list, or one
// asked for before the names are there, is shown as it is.
QString inputName(const ReceiverStore &store, const std::optional<ZoneStatus> &status)
{
    if (!status || !status->input || status->input->isEmpty())
        return QStringLiteral("—");
    const auto text = store.names() ? NameText::textForID(*status->input, store.names()->inputList) : std::nullopt;
    return text.value_or(*status->input);
}

QString inputSymbol(const ReceiverStore &store, const std::optional<ZoneStatus> &status)
{
    const QString current = status && status->input ? *status->input : QString();
    // Each favourite is offered a list holding just the current input, so getting that input back
    // means the favourite stands for it. The first match in the built-in order gives the symbol.
    for (const FavouriteInput &favourite : FavouriteInput::builtIn())
        if (favourite.matchingInput({current}, store.names()) == current)
            return favourite.symbol;
    return store.isNetUSBInput() ? QStringLiteral("music.note") : QStringLiteral("hifispeaker");
}

// Unlike the input, a missing sound program gives empty text, which leaves the subtitle line
// blank.
QString soundProgramName(const ReceiverStore &store, const std::optional<ZoneStatus> &status)
{
    if (!status || !status->soundProgram)
        return {};
    const auto text = store.names() ? NameText::textForID(*status->soundProgram, store.names()->soundProgramList)
                                    : std::nullopt;
    return text.value_or(*status->soundProgram);
}
// Expects s with on and presentation already set. A computer-audio session hides the Spotify rows
// even while the Spotify input is selected.
SpotifyControlsState spotifyControls(const SpotifyStore &spotify, const NowPlayingState &s, bool spotifyInput)
{
    SpotifyControlsState c;
    const bool shown = spotifyInput && !s.presentation;
    c.upNextShown = shown && s.on;
    c.upNextText = QStringLiteral("Up Next: ") + spotify.upNext();
    c.upNextHelp = c.upNextText + QLatin1Char('\n') +
                   QStringLiteral("Spotify's current queue; it can change with shuffle, skips or playback on another device.");
    c.playlistShown = shown;
    const std::optional<SpotifyPlaylist> &playlist = spotify.currentPlaylist();
    // Also guards the reading of playlist->name below, which happens only when a playlist is
    // present.
    c.menuAvailable = s.on && spotify.isSignedIn() && playlist.has_value();
    c.menuEnabled = !spotify.busy();
    c.playlistText = QStringLiteral("Playlist: ") + (c.menuAvailable ? playlist->name : spotify.playlistStatusText());
    c.playlistAccessible = c.menuAvailable ? c.playlistText + QStringLiteral(". Select another playlist") : c.playlistText;
    if (const auto device = spotify.targetDevice())
        c.playOnName = device->name;
    else
        c.playOnName = spotify.receiverNetworkName().value_or(QStringLiteral("Receiver"));
    c.messageShown = shown && s.on && spotify.message().has_value();
    c.message = spotify.message().value_or(QString());
    return c;
}
} // namespace

// The order of the list is the order of the menu. The checks for more playlists and for an empty
// list are independent, so neither entry rules out the other.
QList<PlaylistMenuItem> playlistMenuItems(const SpotifyStore &spotify, const QString &playOnName)
{
    using Kind = PlaylistMenuItem::Kind;
    QList<PlaylistMenuItem> items{{Kind::heading, QStringLiteral("Play on: ") + playOnName, {}}};
    for (const SpotifyPlaylist &playlist : spotify.playlists())
        items.append({Kind::playlist, playlist.name, playlist.uri});
    if (spotify.playlistsNextOffset())
        items.append({Kind::more, QStringLiteral("More Playlists…"), {}});
    if (spotify.playlists().isEmpty())
        items.append({Kind::empty, QStringLiteral("No playlists available"), {}});
    items.append({Kind::browse, QStringLiteral("Browse Playlists…"), {}});
    return items;
}

// A zone other than main with no name from the receiver is called "Zone 2".
QString zoneDisplayName(const ReceiverStore &store, Zone zone)
{
    if (store.names())
        if (const auto name = store.names()->zoneName(zone))
            return *name;
    return zone == Zone::main ? QStringLiteral("Main") : QStringLiteral("Zone 2");
}

NowPlayingState nowPlayingState(const ReceiverStore &store, const SpotifyStore *spotify)
{
    NowPlayingState s;
    const std::optional<ZoneStatus> status = store.currentStatus();
    const std::optional<PlayInfo> &info = store.playInfo();
    s.on = status && status->isOn();
    s.presentation = MacAudioPresentation::make(store);
    const bool awaits = store.spotifyAwaitsPlayback();
    // When this is true, info holds a value, and the subtitle below relies on that to read the
    // artist. A session from this computer or a pending Spotify handoff suppresses the receiver's
    // own play information.
    s.showsReceiverPlayInfo = store.isNetUSBInput() && info && info->hasContent() && !awaits && !s.presentation;
    s.showsAlbumArt = s.showsReceiverPlayInfo && store.albumArt().has_value();
    s.inputName = inputName(store, status);
    s.inputSymbol = inputSymbol(store, status);

    s.headerLabel = s.presentation ? s.presentation->label
                                   : (s.on ? QStringLiteral("NOW PLAYING") : QStringLiteral("STANDBY"));
    // The first match wins, and a presentation wins even in standby. With play information but an
    // empty track, the title falls back to the input's name while the subtitle still shows the
    // artist.
    if (s.presentation)
        s.title = s.presentation->title;
    else if (s.on && awaits)
        s.title = QStringLiteral("Open Spotify and choose ") + nameOrFallback(store.networkName());
    else if (s.on && s.showsReceiverPlayInfo && info->track && !info->track->isEmpty())
        s.title = *info->track;
    else if (s.on)
        s.title = s.inputName;
    else
        s.title = zoneDisplayName(store, store.selectedZone());

    if (s.presentation)
        s.subtitle = s.presentation->subtitle;
    else if (!s.on)
        s.subtitle = QStringLiteral("Power is off");
    else if (s.showsReceiverPlayInfo)
        s.subtitle = info->artist.value_or(QString());
    else if (store.isNetUSBInput())
        s.subtitle = QStringLiteral("Nothing playing");
    else
        s.subtitle = soundProgramName(store, status);

    const bool signedIn = spotify && spotify->isSignedIn();
    // Changes when sign-in, input or power changes, for example "true-HDMI1-true". Passing all
    // three to one arg() call replaces the markers in a single pass, so a percent sign inside an
    // input ID is left alone.
    s.pollingKey = QStringLiteral("%1-%2-%3")
                       .arg(signedIn ? QStringLiteral("true") : QStringLiteral("false"),
                            status && status->input ? *status->input : QString(),
                            s.on ? QStringLiteral("true") : QStringLiteral("false"));

    // A running session takes precedence over a handoff. Power is not looked at here, so a handoff
    // can be the mode while the title shows the zone's name in standby.
    s.mode = s.presentation ? NowPlayingMode::macAudio : awaits ? NowPlayingMode::handoff : NowPlayingMode::transport;
    s.transportEnabled = s.on && store.isNetUSBInput();
    // Standby is named first, since a zone that is off cannot act whatever its input. With the
    // transport enabled the reason keeps its default.
    if (!s.on)
        s.transportReason = kTransportUnavailableInStandby;
    else if (!s.transportEnabled)
        s.transportReason = kTransportUnavailableForInput;
    s.playing = info && info->isPlaying();
    s.handoffHelp = QStringLiteral("Opens Spotify so you can choose ") + nameOrFallback(store.networkName()) +
                    QStringLiteral(" as the device");
    // Has to come after the fields it reads. Without a Spotify store the controls keep their
    // default values.
    if (spotify)
        s.spotify = spotifyControls(*spotify, s, status && status->isOnInput(QLatin1String(kSpotifyInputID)));
    return s;
}

} // namespace tw
