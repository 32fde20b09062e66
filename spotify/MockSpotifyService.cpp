#include "spotify/MockSpotifyService.h"

namespace tw {

MockSpotifyService::MockSpotifyService(bool signedIn, ReceiverNameFunction receiverName)
    : signedIn_(signedIn), receiverName_(std::move(receiverName))
{
}

std::optional<QString> MockSpotifyService::userID() const
{
    return QString::fromLatin1(kUserID);
}

std::optional<QString> MockSpotifyService::userName() const
{
    if (!signedIn_)
        return std::nullopt;
    return QString::fromLatin1(kUserName);
}

std::optional<QString> MockSpotifyService::receiverName() const
{
    return receiverName_ ? receiverName_() : std::nullopt;
}

} // namespace tw
