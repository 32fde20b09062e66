#pragma once
// The "Spotify" section of the settings: the client id, sign-in and sign-out, who is signed
// in, and the last sign-in failure. Without a store it shows nothing.
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;

namespace tw {

class HardwareButton;
class SpotifyStore;

class SpotifySettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SpotifySettingsSection(SpotifyStore *store, QWidget *parent = nullptr);

private:
    void refresh();

    SpotifyStore *store_;
    QLabel *header_;
    QLineEdit *clientID_;
    QLabel *signedInCaption_;
    QLabel *signedInAs_;
    HardwareButton *signIn_;
    HardwareButton *signOut_;
    QProgressBar *progress_;
    QLabel *message_;
};

} // namespace tw
