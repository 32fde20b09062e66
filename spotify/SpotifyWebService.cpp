#include "spotify/SpotifyWebService.h"

namespace tw {

SpotifyWebService::SpotifyWebService(QString keychainService, QString keychainAccount)
    : keychainService_(std::move(keychainService)), keychainAccount_(std::move(keychainAccount))
{
}

} // namespace tw
