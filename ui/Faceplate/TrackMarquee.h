#pragma once
// The front-panel display's track line: static when it fits (or motion is reduced), else
// scrolling: rest 2 s at the start, glide until the end shows, rest 3 s, jump back. A new
// text starts a new cycle. A screen reader reads the whole line as one element.
#include "ui/Controls/CanvasWidget.h"
#include "ui/Controls/PixelLayer.h"

#include <QTimer>

#include <functional>

namespace tw {

class TrackMarquee : public CanvasWidget {
    Q_OBJECT
public:
    explicit TrackMarquee(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return text_; }
    void setReduceMotion(bool on);
    // A monotonic clock in seconds; tests replace it.
    void setClock(std::function<double()> seconds);

    double overflow() const;
    bool isScrolling() const;
    double currentShift() const;

protected:
    void paintCanvas(QPainter &painter) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void canvasLayoutChanged() override;

private:
    void updateTimer();
    void advance();
    QFont font() const;
    // The text's width in font, measured once per text and font, not on every frame.
    double measuredWidth(const QFont &font) const;

    QString text_;
    mutable QString measuredFontKey_; // the font the width was measured in; empty: none yet
    mutable double measuredWidth_ = 0.0;
    bool reduceMotion_ = false;
    std::function<double()> clock_;
    double started_ = 0.0; // the clock's reading when the current cycle began
    double paintedShift_ = -1.0; // the shift last painted; -1: none yet
    PixelLayer line_; // the whole scrolling line, kept while its text and font stay
    QTimer tick_;
};

} // namespace tw
