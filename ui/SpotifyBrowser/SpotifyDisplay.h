#pragma once
// The browser's display glass: a dark amber-tinted rounded pane with a thin accent edge; its
// content fills it from the top left and is cut at the rounded corners.
#include <QWidget>

namespace tw {

class SpotifyDisplay : public QWidget {
    Q_OBJECT
public:
    explicit SpotifyDisplay(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace tw
