#include "spotify/SpotifyStore.h"

namespace tw {

SpotifyStore::SpotifyStore(ReceiverStore &receiver, std::shared_ptr<SpotifyServicing> service,
                           SpotifySleepFunction sleep, QObject *parent)
    : QObject(parent),
      receiver_(&receiver),
      service_(std::move(service)),
      sleep_(std::move(sleep)),
      isSignedIn_(service_->isSignedIn()),
      userName_(service_->userName())
{
}

void SpotifyStore::setBrowserShown(bool shown)
{
    if (browserShown_ == shown)
        return;
    browserShown_ = shown;
    Q_EMIT browserShownChanged();
}

void SpotifyStore::setMessage(std::optional<QString> message)
{
    if (message_ == message)
        return;
    message_ = std::move(message);
    Q_EMIT messageChanged();
}

void SpotifyStore::openBrowser()
{
    setBrowserShown(true);
    setMessage(std::nullopt);
}

} // namespace tw
