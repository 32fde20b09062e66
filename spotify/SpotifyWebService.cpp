/*
 * Carries out the Spotify operations as asynchronous tasks. A call builds an endpoint and hands
 * it, with a shared pointer to the API client, to one of the free coroutines or straight to the
 * client's decode. The coroutines await the reply and reshape it where needed: pages are cut to
 * size, list entries become tracks, an empty playback reply becomes none. Failures reach the
 * caller as exceptions from the awaited task. The signed-in queries read the tokens at the moment
 * of the call.
 */
#include "spotify/SpotifyWebService.h"

#include "platform/Outcome.h"
#include "spotify/SpotifyListEntry.h"

namespace tw {
namespace {

// Every step keeps the client it uses: an operation may outlive the service.
QCoro::Task<void> ignoringBody(std::shared_ptr<SpotifyAPIClient> client, SpotifyEndpoint endpoint)
{
    // Awaited even though the body is dropped, so that an exception from send still reaches the
    // caller.
    co_await client->send(std::move(endpoint));
}

// A paged reply (a page, or a search reply of pages) cut to the page size asked for.
template <class Paged>
QCoro::Task<Paged> pagedReply(std::shared_ptr<SpotifyAPIClient> client, SpotifyEndpoint endpoint)
{
    // Read before the endpoint is moved into decode, since a moved-from endpoint can't be relied
    // on for its limit. An endpoint without a limit gives 0.
    const qint64 limit = endpoint.pageLimit().value_or(0);
    Paged reply = co_await client->decode<Paged>(std::move(endpoint));
    reply.keepAtMost(limit);
    co_return reply;
}

// Serves playlists and liked songs, whose replies hold list entries around the tracks. The page is
// cut while it still holds entries, so the limit counts entries, and entryTracks then turns it
// into a page of tracks.
QCoro::Task<SpotifyPage<SpotifyTrack>> entryTrackPage(std::shared_ptr<SpotifyAPIClient> client, SpotifyEndpoint endpoint)
{
    co_return entryTracks(co_await pagedReply<SpotifyPage<SpotifyListEntry>>(client, std::move(endpoint)));
}

// Takes the album by value: the copy lives in the coroutine and is still there when the reply
// arrives.
QCoro::Task<SpotifyPage<SpotifyTrack>> albumTrackPage(std::shared_ptr<SpotifyAPIClient> client, SpotifyAlbum album,
                                                      qint64 offset)
{
    SpotifyPage<SpotifyTrack> page =
        co_await pagedReply<SpotifyPage<SpotifyTrack>>(client, SpotifyEndpoint::albumTracks(album.id, offset));
    // A track that came without an album gets the one asked for, so every track on the page has
    // one; a track with its own keeps it.
    for (SpotifyTrack &track : page.items) {
        if (!track.album)
            track.album = album;
    }
    co_return page;
}

QCoro::Task<QList<SpotifyDevice>> deviceList(std::shared_ptr<SpotifyAPIClient> client)
{
    const SpotifyDeviceList list = co_await client->decode<SpotifyDeviceList>(SpotifyEndpoint::devices());
    co_return lossyValues(list.devices);
}

QCoro::Task<std::optional<SpotifyPlaybackState>> snapshot(std::shared_ptr<SpotifyAPIClient> client)
{
    // Uses send instead of decode because an empty body is a valid answer here and has to be
    // recognised before any JSON is parsed.
    const QByteArray body = co_await client->send(SpotifyEndpoint::playbackState());
    if (body.isEmpty())
        co_return std::nullopt;
    co_return decodeSpotifyJson<SpotifyPlaybackState>(body);
}

QCoro::Task<bool> savedFlag(std::shared_ptr<SpotifyAPIClient> client, QString uri)
{
    // Built apart: GCC 12 refuses a braced list inside a co_await expression.
    SpotifyEndpoint endpoint = SpotifyEndpoint::libraryContains(QList<QString>{std::move(uri)});
    const QList<bool> flags = co_await client->decode<QList<bool>>(std::move(endpoint));
    // Only one URI was asked about, so only the first flag counts: [true] gives true, [false]
    // gives false. An empty list counts as not saved, and first() is not called on it.
    co_return !flags.isEmpty() && flags.first();
}

QCoro::Task<void> signInWithProfile(std::shared_ptr<SpotifyAuth> auth, std::shared_ptr<SpotifyAPIClient> client,
                                    QString clientID)
{
    // A failure here leaves the coroutine at once, without the sign-out below, which covers only
    // the profile request.
    co_await auth->signIn(std::move(clientID));
    // outcomeOf holds a thrown failure as a value, so that the sign-out can run before the error
    // is passed on.
    const Outcome<SpotifyUser> user = co_await outcomeOf(client->decode<SpotifyUser>(SpotifyEndpoint::me()));
    if (!user.value) {
        // A sign-in whose profile cannot be read ends signed out.
        auth->signOut();
        std::rethrow_exception(user.failure);
    }
    auth->setUser(user.value->id, user.value->displayName);
}

} // namespace

SpotifyWebService::SpotifyWebService(std::shared_ptr<SpotifyAuth> auth, std::shared_ptr<SpotifyAPIClient> client)
    : auth_(std::move(auth)), client_(std::move(client))
{
}

QCoro::Task<void> SpotifyWebService::storedSignInRead()
{
    // The local copy keeps the sign-in object alive across the wait, and nothing after the
    // suspension reads a member of this service.
    const std::shared_ptr<SpotifyAuth> auth = auth_;
    co_await auth->storedRead();
}

bool SpotifyWebService::isSignedIn() const
{
    return auth_->tokens().has_value();
}

// None when signed out, but also when the tokens carry no user id, so it can't replace isSignedIn
// as a test.
std::optional<QString> SpotifyWebService::userID() const
{
    return auth_->tokens() ? auth_->tokens()->userID : std::nullopt;
}

std::optional<QString> SpotifyWebService::userName() const
{
    if (!auth_->tokens())
        return std::nullopt;
    // The id stands in for a missing name: no name and the id "u1" gives "u1". With both missing
    // the result is none, even though a user is signed in.
    return auth_->tokens()->userName ? auth_->tokens()->userName : auth_->tokens()->userID;
}

QCoro::Task<void> SpotifyWebService::signIn(QString clientID)
{
    // Not a coroutine itself: it passes copies of both pointers on, so a running sign-in does not
    // depend on this object. The other members that call a helper above work the same way.
    return signInWithProfile(auth_, client_, std::move(clientID));
}

void SpotifyWebService::cancelSignIn()
{
    auth_->cancelSignIn();
}

void SpotifyWebService::signOut()
{
    auth_->signOut();
}

bool SpotifyWebService::remembersSignIn() const
{
    return auth_->signInKept();
}

QCoro::Task<SpotifySearchResponse> SpotifyWebService::search(QString query, QList<SpotifySearchType> types, qint64 offset)
{
    return pagedReply<SpotifySearchResponse>(client_, SpotifyEndpoint::search(std::move(query), std::move(types), offset));
}

QCoro::Task<SpotifyPage<SpotifyPlaylist>> SpotifyWebService::myPlaylists(qint64 offset)
{
    return pagedReply<SpotifyPage<SpotifyPlaylist>>(client_, SpotifyEndpoint::myPlaylists(offset));
}

QCoro::Task<SpotifyPage<SpotifyTrack>> SpotifyWebService::playlistItems(QString playlistID, qint64 offset)
{
    return entryTrackPage(client_, SpotifyEndpoint::playlistItems(std::move(playlistID), offset));
}

QCoro::Task<SpotifyPage<SpotifyTrack>> SpotifyWebService::albumTracks(SpotifyAlbum album, qint64 offset)
{
    // The whole album goes along, not just its id, because the helper copies it into tracks that
    // lack one.
    return albumTrackPage(client_, std::move(album), offset);
}

QCoro::Task<SpotifyPage<SpotifyTrack>> SpotifyWebService::likedSongs(qint64 offset)
{
    return entryTrackPage(client_, SpotifyEndpoint::likedSongs(offset));
}

QCoro::Task<SpotifyPlaylist> SpotifyWebService::createPlaylist(QString name)
{
    return client_->decode<SpotifyPlaylist>(SpotifyEndpoint::createPlaylist(std::move(name)));
}

QCoro::Task<void> SpotifyWebService::addToPlaylist(QString playlistID, QList<QString> uris)
{
    return ignoringBody(client_, SpotifyEndpoint::addToPlaylist(std::move(playlistID), std::move(uris)));
}

QCoro::Task<void> SpotifyWebService::removeFromPlaylist(QString playlistID, QList<QString> uris)
{
    return ignoringBody(client_, SpotifyEndpoint::removeFromPlaylist(std::move(playlistID), std::move(uris)));
}

QCoro::Task<QList<SpotifyDevice>> SpotifyWebService::devices()
{
    return deviceList(client_);
}

QCoro::Task<void> SpotifyWebService::play(SpotifyPlayRequest request, std::optional<QString> deviceID)
{
    return ignoringBody(client_, SpotifyEndpoint::play(std::move(deviceID), std::move(request)));
}

QCoro::Task<void> SpotifyWebService::transfer(QString deviceID, bool play)
{
    return ignoringBody(client_, SpotifyEndpoint::transfer(std::move(deviceID), play));
}

QCoro::Task<std::optional<SpotifyPlaybackState>> SpotifyWebService::playbackState()
{
    return snapshot(client_);
}

QCoro::Task<void> SpotifyWebService::seek(QString deviceID, qint64 positionMS)
{
    return ignoringBody(client_, SpotifyEndpoint::seek(std::move(deviceID), positionMS));
}

QCoro::Task<SpotifyQueue> SpotifyWebService::queue()
{
    return client_->decode<SpotifyQueue>(SpotifyEndpoint::queue());
}

QCoro::Task<SpotifyPlaylist> SpotifyWebService::playlist(QString playlistID)
{
    return client_->decode<SpotifyPlaylist>(SpotifyEndpoint::playlist(std::move(playlistID)));
}

QCoro::Task<bool> SpotifyWebService::isSaved(QString uri)
{
    return savedFlag(client_, std::move(uri));
}

QCoro::Task<void> SpotifyWebService::setSaved(QString uri, bool saved)
{
    // Built before the choice because both endpoints take the same list. Only the chosen branch is
    // evaluated, so the list is moved from once.
    QList<QString> uris{std::move(uri)};
    return ignoringBody(client_, saved ? SpotifyEndpoint::saveToLibrary(std::move(uris))
                                       : SpotifyEndpoint::removeFromLibrary(std::move(uris)));
}

} // namespace tw
