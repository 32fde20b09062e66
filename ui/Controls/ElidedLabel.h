#pragma once
// A one-line label of plain text that ends in "…" where its room ends (or has it in the middle),
// instead of being cut; it can shrink to almost nothing, and a screen reader reads its whole
// text. Shown whole, it is an ordinary label (selectable when asked).
#include <QLabel>

namespace tw {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // Where the "…" goes: at the end (the default), or in the middle for a text whose both
    // ends matter (a token).
    void setElideMode(Qt::TextElideMode mode);
    // The text as shown in width pixels.
    QString shownText(int width) const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::TextElideMode mode_ = Qt::ElideRight;
};

} // namespace tw
