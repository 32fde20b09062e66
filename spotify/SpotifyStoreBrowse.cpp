// SpotifyStore: signing in and out, opening the browser sheet, the user's playlists, the track
// list of a playlist, album or Liked Songs, and search, each paged by the next-offset rule.
#include "spotify/SpotifyStore.h"

#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "platform/UnicodeText.h"
#include "platform/UserFacingError.h"

namespace tw {

namespace {

template <class T>
void appendPage(QList<T> &list, std::map<SpotifySearchType, qint64> &next,
                const std::optional<SpotifyPage<T>> &page, SpotifySearchType type)
{
    if (!page)
        return;
    list.append(page->items);
    if (const std::optional<qint64> offset = nextPageOffset(*page))
        next[type] = *offset;
    else
        next.erase(type);
}

SpotifyStoreSearchResults appended(SpotifyStoreSearchResults results, const SpotifySearchResponse &response)
{
    appendPage(results.tracks, results.next, response.tracks, SpotifySearchType::track);
    appendPage(results.playlists, results.next, response.playlists, SpotifySearchType::playlist);
    appendPage(results.albums, results.next, response.albums, SpotifySearchType::album);
    appendPage(results.artists, results.next, response.artists, SpotifySearchType::artist);
    return results;
}

} // namespace

QCoro::Task<void> SpotifyStore::signIn()
{
    const Hold h = hold();
    setSigningIn(true);
    setSettingsMessage(std::nullopt);
    const Failure failure = co_await failureOf(h.service->signIn(clientID()));
    if (!h)
        co_return;
    if (failure) {
        setSettingsMessage(errorDescription(failure));
        refreshSignInState();
        setSigningIn(false);
        co_return;
    }
    // Whatever was asked of the previous account is no longer this user's.
    ++accountRevision_;
    refreshSignInState();
    // Said once, here: the sign-in works, but the next launch will not find it.
    if (h.service->isSignedIn() && !h.service->remembersSignIn())
        setSettingsMessage(QString::fromUtf8(kSessionOnlySignIn));
    co_await loadPlaylists(false);
    if (!h)
        co_return;
    setSigningIn(false);
}

void SpotifyStore::cancelSignIn()
{
    if (signingIn_)
        service_->cancelSignIn();
}

void SpotifyStore::signOut()
{
    ++nowPlayingRevision_;
    ++accountRevision_;
    service_->signOut();
    refreshSignInState();
    setResults({});
    setPlaylists({});
    setTrackList(std::nullopt);
    setDevices({});
    setChosenDeviceID(std::nullopt);
    clearPlayback();
    setNowPlaying(std::nullopt);
    setNowPlayingSaved(std::nullopt);
}

void SpotifyStore::openBrowser()
{
    setBrowserShown(true);
    setMessage(std::nullopt);
    if (isSignedIn_)
        spawnDetached(runBrowserLoad(this), QStringLiteral("loading the Spotify browser"));
}

QCoro::Task<void> SpotifyStore::runBrowserLoad(QPointer<SpotifyStore> self)
{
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
    const qint64 account = accountRevision_;
    const qint64 offset = more ? playlistsNextOffset_.value_or(0) : 0;
    const Outcome<SpotifyPage<SpotifyPlaylist>> reply = co_await outcomeOf(h.service->myPlaylists(offset));
    if (!h || account != accountRevision_)
        co_return;
    if (!reply.value) {
        reportError(reply.failure);
        co_return;
    }
    setPlaylists(more ? playlists_ + reply.value->items : reply.value->items);
    setPlaylistsNextOffset(nextPageOffset(*reply.value));
}

void SpotifyStore::openSection(const Section &section)
{
    setSection(section);
    setMessage(std::nullopt);
    if (section.isSearch()) {
        setTrackList(std::nullopt);
        return;
    }
    setTrackList(TrackList{section, {}, std::nullopt, false, std::nullopt});
    spawnDetached(runTrackLoad(this), QStringLiteral("loading a Spotify track list"));
}

QCoro::Task<void> SpotifyStore::runTrackLoad(QPointer<SpotifyStore> self)
{
    if (self)
        co_await self->loadTracks(true);
}

QCoro::Task<void> SpotifyStore::loadTracks(bool reset)
{
    if (!trackList_)
        co_return;
    TrackList copy = *trackList_;
    const qint64 offset = reset || !copy.nextOffset ? 0 : *copy.nextOffset;
    copy.loading = true;
    copy.message = std::nullopt;
    setTrackList(copy);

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
    if (!h || !trackList_ || trackList_->section != copy.section)
        co_return;
    if (reply.value) {
        copy.tracks = reset ? reply.value->items : copy.tracks + reply.value->items;
        copy.nextOffset = nextPageOffset(*reply.value);
    } else {
        copy.message = errorDescription(reply.failure);
    }
    copy.loading = false;
    setTrackList(copy);
}

QCoro::Task<void> SpotifyStore::search()
{
    const QString q = unicode::trimmedWhiteSpaceAndNewlines(query_);
    if (q.isEmpty()) {
        setResults({});
        co_return;
    }
    const Hold h = hold();
    const qint64 account = accountRevision_;
    setSection(Section::search());
    setSearching(true);
    setMessage(std::nullopt);
    const Outcome<SpotifySearchResponse> reply =
        co_await outcomeOf(h.service->search(q, allSpotifySearchTypes(), 0));
    if (!h)
        co_return;
    if (account == accountRevision_) {
        if (reply.value) {
            setSearchedQuery(q);
            setResults(appended({}, *reply.value));
        } else {
            reportError(reply.failure);
        }
    }
    setSearching(false);
}

QCoro::Task<void> SpotifyStore::searchMore(SpotifySearchType type)
{
    const auto entry = results_.next.find(type);
    if (entry == results_.next.end() || searchedQuery_.isEmpty())
        co_return;
    const qint64 offset = entry->second;
    const QList<SpotifySearchType> types{type};
    const Hold h = hold();
    const qint64 account = accountRevision_;
    setSearching(true);
    const Outcome<SpotifySearchResponse> reply = co_await outcomeOf(h.service->search(searchedQuery_, types, offset));
    if (!h)
        co_return;
    if (account == accountRevision_) {
        if (reply.value)
            appendSearchResponse(*reply.value);
        else
            reportError(reply.failure);
    }
    setSearching(false);
}

QCoro::Task<void> SpotifyStore::openSearch()
{
    if (unicode::trimmedWhiteSpaceAndNewlines(query_).isEmpty())
        co_return;
    setSection(Section::search());
    setMessage(std::nullopt);
    setTrackList(std::nullopt);
    openBrowser();
    if (isSignedIn_)
        co_await search();
}

void SpotifyStore::appendSearchResponse(const SpotifySearchResponse &response)
{
    setResults(appended(results_, response));
}

} // namespace tw
