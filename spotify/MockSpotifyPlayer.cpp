// MockSpotifyService: the player's operations (devices, play, transfer, playback state, seek,
// queue) over the service's fields.
#include "spotify/MockSpotifyService.h"

#include "spotify/SpotifyJson.h"

#include <QJsonDocument>

namespace tw {

namespace {

constexpr auto kReceiverDeviceID = "receiver";
constexpr auto kReceiverDeviceType = "AVR";

// The uri's pieces between colons, empty pieces dropped or kept.
QStringList uriPieces(const QString &uri, Qt::SplitBehavior behaviour)
{
    return uri.split(QLatin1Char(':'), behaviour);
}

// Where in a list of count a request's position points: at most the last, a missing or
// negative position counting as 0.
qsizetype positionIn(qsizetype count, const std::optional<qint64> &position)
{
    // A list of 3 with position 7 gives 2. An empty list gives -1, so callers rule it out first.
    return std::min<qsizetype>(count - 1, std::max<qint64>(position.value_or(0), 0));
}

} // namespace

// A stored list wins outright. Otherwise the receiver comes first, and only when the function is
// set and gives a name that is not empty.
QList<SpotifyDevice> MockSpotifyService::currentDevices() const
{
    if (deviceList)
        return *deviceList;
    QList<SpotifyDevice> devices;
    if (const std::optional<QString> name = receiverName ? receiverName() : std::nullopt;
        name && !name->isEmpty())
        devices.append({QString::fromLatin1(kReceiverDeviceID), *name, QString::fromLatin1(kReceiverDeviceType),
                        false, std::nullopt, std::nullopt});
    return devices + fixtureDevices();
}

QCoro::Task<QList<SpotifyDevice>> MockSpotifyService::devices()
{
    check();
    // Taken before the hook runs, so what the hook changes shows in the next read.
    const QList<SpotifyDevice> devices = currentDevices();
    co_await answered(QStringLiteral("devices"));
    co_return devices;
}

QCoro::Task<void> MockSpotifyService::play(SpotifyPlayRequest request, std::optional<QString> deviceID)
{
    check();
    // Logged before the error and deferral checks, so calls also holds requests that failed or
    // were left unconfirmed.
    calls.append(Call::play(request, deviceID));
    if (playError)
        throw *playError;
    if (deferPlayConfirmation)
        co_return;

    QList<SpotifyDevice> devices = currentDevices();
    // An absent or unknown deviceID matches no device, so all become inactive and playbackState
    // then finds none to report.
    for (SpotifyDevice &device : devices)
        device.isActive = device.deviceID == deviceID;
    // Storing the list freezes it: a later change of the receiver's name no longer shows.
    deviceList = devices;
    applyPlayRequest(request);
}

void MockSpotifyService::applyPlayRequest(const SpotifyPlayRequest &request)
{
    if (request.kind == SpotifyPlayRequest::Kind::context) {
        // "spotify:playlist:p1" gives the type "playlist" here and the id "p1" below. Keeping
        // empty pieces there makes "spotify:playlist:" yield an empty id instead of "playlist",
        // and leaves at least one piece for last().
        const QStringList pieces = uriPieces(request.uri, Qt::SkipEmptyParts);
        context = SpotifyPlaybackContext{pieces.size() >= 2 ? pieces[1] : QString(), request.uri};
        const QString playlistID = uriPieces(request.uri, Qt::KeepEmptyParts).last();
        // value() gives an empty list for an unknown id without adding it. The context has then
        // changed, but nowPlaying stays.
        const QList<SpotifyTrack> songs = playlistSongs.value(playlistID);
        if (!songs.isEmpty())
            nowPlaying = songs[positionIn(songs.size(), request.position)];
        return;
    }
    context = std::nullopt;
    if (request.uris.isEmpty())
        return; // no uri resolves no track
    if (const auto track = trackWithURI(request.uris[positionIn(request.uris.size(), request.position)]))
        nowPlaying = track;
}

// Only records the request: neither the active device nor playing changes.
QCoro::Task<void> MockSpotifyService::transfer(QString deviceID, bool startPlaying)
{
    check();
    calls.append(Call::transfer(deviceID, startPlaying));
    co_return;
}

QCoro::Task<std::optional<SpotifyPlaybackState>> MockSpotifyService::playbackState()
{
    check();
    if (playbackError)
        throw *playbackError;
    if (emptyPlayback)
        co_return std::nullopt;

    SpotifyPlaybackState state;
    state.progressMS = reportedPositionMS.value_or(positionMS);
    state.isPlaying = playing;
    state.actions = SpotifyPlaybackState::Actions{seekRestricted, std::nullopt};
    for (const SpotifyDevice &device : currentDevices()) {
        if (device.isActive) {
            state.device = device;
            break;
        }
    }
    state.context = context;
    if (nowPlaying)
        state.item = Lossy<SpotifyTrack>{nowPlaying};
    // What the hook changes shows in the next snapshot, not this one.
    if (const Hook hook = afterPlaybackRead)
        co_await hook();
    co_return state;
}

QCoro::Task<void> MockSpotifyService::seek(QString deviceID, qint64 position)
{
    check();
    calls.append(Call::seek(deviceID, position));
    // The local copy keeps the function alive while its task is suspended, even if a test replaces
    // the field. seekError is read afterwards, so the hook can still make this seek fail;
    // positionMS changes only on success.
    if (const Hook hook = beforeSeek)
        co_await hook();
    if (seekError)
        throw *seekError;
    positionMS = position;
}

QCoro::Task<SpotifyQueue> MockSpotifyService::queue()
{
    check();
    if (queueError)
        throw *queueError;
    // Each entry as the Web API would carry it: written out and read back.
    SpotifyQueue queue;
    for (const SpotifyTrack &track : nextTracks)
        queue.queue.append(decodeSpotifyJson<Lossy<SpotifyTrack>>(
            QJsonDocument(track.toJson()).toJson(QJsonDocument::Compact)));
    co_return queue;
}

} // namespace tw
