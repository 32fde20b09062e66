#pragma once
// The "New Playlist" alert: a name field, "Cancel" and "Create". Create hands the typed name
// on; the dialog itself creates nothing.
#include <QDialog>

class QLineEdit;

namespace tw {

class SpotifyNewPlaylistDialog : public QDialog {
    Q_OBJECT
public:
    explicit SpotifyNewPlaylistDialog(QWidget *parent = nullptr);

    // Clears the name and shows the alert.
    void begin();
    QString name() const;
    QLineEdit &nameField() const { return *name_; }

Q_SIGNALS:
    void createRequested(const QString &name);

private:
    QLineEdit *name_;
};

} // namespace tw
