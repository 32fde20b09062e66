#pragma once
// The Spotify store's account part: whether and as whom the user is signed in, the sign-in
// under way, its word for the settings and the address of its page when no browser opened it,
// and the account's revision (raised by every
// sign-in and sign-out, so a reply to a request of the account before is dropped).
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace tw {

class SpotifyServicing;

class SpotifyStoreAccount : public QObject {
    Q_OBJECT
public:
    bool isSignedIn() const { return isSignedIn_; }
    const std::optional<QString> &userName() const { return userName_; }
    bool signingIn() const { return signingIn_; }
    const std::optional<QString> &settingsMessage() const { return settingsMessage_; }
    const std::optional<QUrl> &signInAddress() const { return signInAddress_; }
    qint64 revision() const { return revision_; }

    // A sign-in that ends takes its page's address with it.
    void setSigningIn(bool value);
    // Kept only while a sign-in runs.
    void setSignInAddress(const QUrl &address);
    void setSettingsMessage(const std::optional<QString> &value);
    // isSignedIn and userName as the service has them now.
    void readFrom(const SpotifyServicing &service);
    // Another account begins (or none): what was asked before belongs to nobody.
    void beginAnother() { ++revision_; }

Q_SIGNALS:
    void isSignedInChanged();
    void userNameChanged();
    void signingInChanged();
    void settingsMessageChanged();
    void signInAddressChanged();

private:
    bool isSignedIn_ = false;
    std::optional<QString> userName_;
    bool signingIn_ = false;
    std::optional<QString> settingsMessage_;
    std::optional<QUrl> signInAddress_;
    qint64 revision_ = 0;
};

} // namespace tw
