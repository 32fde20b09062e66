// SpotifyStore: signing in and out, opening the browser sheet, the user's playlists, the track
// list of a playlist, album or Liked Songs, and search, each paged by the next-offset rule.
#include "spotify/SpotifyStore.h"

#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "platform/UnicodeText.h"
#include "platform/UserFacingError.h"

namespace tw {

QCoro::Task<void> SpotifyStore::signIn()
{
    const Hold h = hold();
    // Set before the request, because account_ accepts a page address only while signingIn is
    // true.
    account_.setSigningIn(true);
    account_.setSettingsMessage(std::nullopt);
    const Failure failure = co_await failureOf(h.service->signIn(clientID()));
    if (!h)
        co_return;
    // A failed attempt does not raise the account revision, so replies to requests already under
    // way still count.
    if (failure) {
        account_.setSettingsMessage(errorDescription(failure));
        refreshSignInState();
        account_.setSigningIn(false);
        co_return;
    }
    // Whatever was asked of the previous account is no longer this user's.
    account_.beginAnother();
    refreshSignInState();
    // Said once, here: the sign-in works, but the next launch will not find it.
    if (h.service->isSignedIn() && !h.service->remembersSignIn())
        account_.setSettingsMessage(QString::fromUtf8(kSessionOnlySignIn));
    // Runs after beginAnother, so it captures the new revision and its reply is kept. signingIn
    // stays true until this first page has arrived or failed; a failure ends up in message.
    co_await loadPlaylists(false);
    if (!h)
        co_return;
    account_.setSigningIn(false);
}

void SpotifyStore::cancelSignIn()
{
    if (signingIn())
        service_->cancelSignIn();
}

void SpotifyStore::signOut()
{
    playback_.dropNowPlayingLoads();
    // Raised before anything is cleared: a playlist request that started at revision 3 finds 4 on
    // its return and drops its reply, so it cannot refill the emptied lists.
    account_.beginAnother();
    service_->signOut();
    // Must follow the service's signOut, or it would read the old account back.
    refreshSignInState();
    browsing_.forgetAccount();
    devices_.forgetAccount();
    clearPlayback();
    playback_.forgetAccount();
}

void SpotifyStore::openBrowser()
{
    browsing_.setBrowserShown(true);
    browsing_.setMessage(std::nullopt);
    // The sheet opens for a signed-out user too, but nothing is loaded.
    if (isSignedIn())
        spawnDetached(runBrowserLoad(this), QStringLiteral("loading the Spotify browser"));
}

QCoro::Task<void> SpotifyStore::runBrowserLoad(QPointer<SpotifyStore> self)
{
    // The loads run one after another, with self tested before each because the store may go
    // during a wait. Playlists are fetched only while the list is empty; devices and the current
    // track are loaded at every opening.
    if (self && self->playlists().isEmpty())
        co_await self->loadPlaylists(false);
    if (self)
        co_await self->loadDevices();
    if (self)
        co_await self->loadNowPlaying();
}

QCoro::Task<void> SpotifyStore::loadPlaylists(bool more)
{
    const Hold h = hold();
    const qint64 account = account_.revision();
    const qint64 offset = more ? playlistsNextOffset().value_or(0) : 0;
    const Outcome<SpotifyPage<SpotifyPlaylist>> reply = co_await outcomeOf(h.service->myPlaylists(offset));
    if (!h || account != account_.revision())
        co_return;
    // A failure leaves the playlists and their next offset as they were.
    if (!reply.value) {
        reportError(reply.failure);
        co_return;
    }
    browsing_.setPlaylists(more ? playlists() + reply.value->items : reply.value->items);
    browsing_.setPlaylistsNextOffset(nextPageOffset(*reply.value));
}

void SpotifyStore::openSection(const Section &section)
{
    browsing_.setSection(section);
    browsing_.setMessage(std::nullopt);
    if (section.isSearch()) {
        // With no list, a track reply still awaited for the former section is dropped in
        // loadTracks.
        browsing_.setTrackList(std::nullopt);
        return;
    }
    // The empty list must be in place before the load starts: loadTracks takes the section from it
    // and returns at once without one.
    browsing_.setTrackList(TrackList{section, {}, std::nullopt, false, std::nullopt});
    spawnDetached(runTrackLoad(this), QStringLiteral("loading a Spotify track list"));
}

QCoro::Task<void> SpotifyStore::runTrackLoad(QPointer<SpotifyStore> self)
{
    if (self)
        co_await self->loadTracks(true);
}

QCoro::Task<void> SpotifyStore::loadTracks(bool reset)
{
    if (!trackList())
        co_return;
    TrackList copy = *trackList();
    // With a next offset of 50, a plain call asks from 50 and a reset from 0.
    const qint64 offset = reset || !copy.nextOffset ? 0 : *copy.nextOffset;
    copy.loading = true;
    copy.message = std::nullopt;
    browsing_.setTrackList(copy);

    const Hold h = hold();
    Outcome<SpotifyPage<SpotifyTrack>> reply;
    if (const SpotifyPlaylist *playlist = copy.section.playlist())
        reply = co_await outcomeOf(h.service->playlistItems(playlist->id, offset));
    else if (const SpotifyAlbum *album = copy.section.album())
        reply = co_await outcomeOf(h.service->albumTracks(*album, offset));
    else if (copy.section.isLiked())
        reply = co_await outcomeOf(h.service->likedSongs(offset));
    else
        co_return;
    // The reply belongs to the list only while that section is still shown.
    if (!h || !trackList() || trackList()->section != copy.section)
        co_return;
    if (reply.value) {
        copy.tracks = reset ? reply.value->items : copy.tracks + reply.value->items;
        copy.nextOffset = nextPageOffset(*reply.value);
    } else {
        // Tracks and next offset stay as they were, so the next call without reset asks for the
        // same page again.
        copy.message = errorDescription(reply.failure);
    }
    copy.loading = false;
    browsing_.setTrackList(copy);
}

QCoro::Task<void> SpotifyStore::search()
{
    const QString q = unicode::trimmedWhiteSpaceAndNewlines(query());
    // A blank query clears the results without sending a request.
    if (q.isEmpty()) {
        browsing_.setResults({});
        co_return;
    }
    const Hold h = hold();
    const qint64 account = account_.revision();
    browsing_.setSection(Section::search());
    browsing_.setSearching(true);
    browsing_.setMessage(std::nullopt);
    const Outcome<SpotifySearchResponse> reply =
        co_await outcomeOf(h.service->search(q, allSpotifySearchTypes(), 0));
    if (!h)
        co_return;
    if (account == account_.revision()) {
        if (reply.value) {
            // Stored only together with its results, so searchMore pages the text they belong to
            // even if the field is edited meanwhile.
            browsing_.setSearchedQuery(q);
            browsing_.setResults(SpotifyStoreBrowsing::appended({}, *reply.value));
        } else {
            reportError(reply.failure);
        }
    }
    // Outside the account check, so searching also ends when the reply was dropped.
    browsing_.setSearching(false);
}

QCoro::Task<void> SpotifyStore::searchMore(SpotifySearchType type)
{
    const auto entry = results().next.find(type);
    // A type without a next offset has no further page to ask for.
    if (entry == results().next.end() || searchedQuery().isEmpty())
        co_return;
    const qint64 offset = entry->second;
    const QList<SpotifySearchType> types{type};
    const Hold h = hold();
    const qint64 account = account_.revision();
    browsing_.setSearching(true);
    // Uses the searched text, not the field: if "jazz" was searched and the field now says "jazz
    // piano", the next page is still for "jazz".
    const Outcome<SpotifySearchResponse> reply = co_await outcomeOf(h.service->search(searchedQuery(), types, offset));
    if (!h)
        co_return;
    if (account == account_.revision()) {
        if (reply.value)
            appendSearchResponse(*reply.value);
        else
            reportError(reply.failure);
    }
    browsing_.setSearching(false);
}

QCoro::Task<void> SpotifyStore::openSearch()
{
    // Unlike search, a blank query here leaves the results alone and does not open the sheet.
    if (unicode::trimmedWhiteSpaceAndNewlines(query()).isEmpty())
        co_return;
    browsing_.setSection(Section::search());
    browsing_.setMessage(std::nullopt);
    browsing_.setTrackList(std::nullopt);
    // Starts its loads detached, so the search does not wait for them to finish.
    openBrowser();
    if (isSignedIn())
        co_await search();
}


} // namespace tw
