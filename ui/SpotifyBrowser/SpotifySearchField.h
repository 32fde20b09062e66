#pragma once
// The search view's query row on the display glass: the magnifying glass, a plain text field
// bound both ways to the store's query (Return searches), and the busy indicator while a
// search runs; a dark rounded inset with a thin accent edge. The field is named by its
// placeholder for assistive technology.
#include <QWidget>

class QLineEdit;

namespace tw {

class SpotifyBusyIndicator;
class SpotifyStore;

class SpotifySearchField : public QWidget {
    Q_OBJECT
public:
    explicit SpotifySearchField(SpotifyStore &store, QWidget *parent = nullptr);

    QLineEdit &field() const { return *field_; }
    SpotifyBusyIndicator &busyIndicator() const { return *busy_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    SpotifyStore &store_;
    QLineEdit *field_;
    SpotifyBusyIndicator *busy_;
};

} // namespace tw
