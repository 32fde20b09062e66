#pragma once
// The now-playing panel's header column: the small label, the glowing title (shrinking to fit
// one line), the subtitle and the input row, faded while the zone is off. A screen reader
// reads the title as its name and the other lines as its description.
#include "ui/NowPlaying/NowPlayingModel.h"

#include <QColor>
#include <QWidget>

namespace tw {

class NowPlayingHeader : public QWidget {
    Q_OBJECT
public:
    explicit NowPlayingHeader(QWidget *parent = nullptr);

    void setState(const NowPlayingState &state);
    void setTint(const QColor &tint);
    void setScale(double s);
    double naturalHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double subtitleHeight() const;

    NowPlayingState state_;
    QColor tint_;
    double scale_ = 1.0;
};

} // namespace tw
