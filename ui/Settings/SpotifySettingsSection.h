#pragma once
// The "Spotify" section of the settings: the client id, sign-in and sign-out, who is signed
// in, why "Sign In" waits for a client id, the sign-in page's address to copy when no browser
// opened it, and the last sign-in failure, drawn like the form's other sections. Without a
// store it shows nothing.
#include <QGroupBox>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tw {

class SpotifyStore;

class SpotifySettingsSection : public QGroupBox {
    Q_OBJECT
public:
    explicit SpotifySettingsSection(SpotifyStore *store, QWidget *parent = nullptr);

private:
    void refresh();

    SpotifyStore *store_;
    QLineEdit *clientID_;
    QLabel *signedInCaption_;
    QLabel *signedInAs_;
    QPushButton *signIn_;
    QPushButton *signOut_;
    QProgressBar *progress_;
    QPushButton *cancel_;
    QLabel *hint_;
    QLabel *browserNotice_;
    QLineEdit *address_;
    QPushButton *copyAddress_;
    QLabel *message_;
};

} // namespace tw
