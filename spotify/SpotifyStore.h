#pragma once
// SpotifyStore: the Spotify state the windows show (sign-in, the browser sheet, its message).
// It reaches Spotify only through SpotifyServicing and reads the receiver store.
#include "spotify/SpotifyServicing.h"
#include "spotify/SpotifySleep.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tw {

class ReceiverStore;

class SpotifyStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(bool browserShown READ browserShown WRITE setBrowserShown NOTIFY browserShownChanged)
public:
    // Reads the service's sign-in state and user name once, here.
    SpotifyStore(ReceiverStore &receiver, std::shared_ptr<SpotifyServicing> service,
                 SpotifySleepFunction sleep = spotifyTaskSleep, QObject *parent = nullptr);

    ReceiverStore &receiver() const { return *receiver_; }
    SpotifyServicing &service() const { return *service_; }

    bool isSignedIn() const { return isSignedIn_; }
    std::optional<QString> userName() const { return userName_; }
    bool browserShown() const { return browserShown_; }
    void setBrowserShown(bool shown);
    std::optional<QString> message() const { return message_; }

    // Shows the Spotify browser sheet and clears its message.
    void openBrowser();

Q_SIGNALS:
    void isSignedInChanged();
    void userNameChanged();
    void browserShownChanged();
    void messageChanged();

private:
    void setMessage(std::optional<QString> message);

    ReceiverStore *receiver_;
    std::shared_ptr<SpotifyServicing> service_;
    SpotifySleepFunction sleep_;
    bool isSignedIn_;
    std::optional<QString> userName_;
    bool browserShown_ = false;
    std::optional<QString> message_;
};

} // namespace tw
