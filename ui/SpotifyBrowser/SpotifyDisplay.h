#pragma once
// The browser's display glass: a dark amber-tinted rounded pane with a thin accent edge, its
// corners drawn smooth; its content fills it from the top left and is cut inside the edge at
// the rounded corners.
#include <QWidget>

class QScrollArea;

namespace tw {

// Makes a scrolling area show the glass through itself, with no frame and a thin amber thumb
// instead of the desktop's light scroll bar.
void makeDisplayScrollArea(QScrollArea &scroll);

class SpotifyDisplay : public QWidget {
    Q_OBJECT
public:
    explicit SpotifyDisplay(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Cuts a child at the glass's rounded edge.
    void clip(QWidget &child) const;
};

} // namespace tw
