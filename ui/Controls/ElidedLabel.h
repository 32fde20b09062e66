#pragma once
// A one-line label of plain text that ends in "…" where its room ends (or has it in the middle),
// instead of being cut; it can shrink to almost nothing, and a screen reader reads its whole
// text. Shown whole, it is an ordinary label (selectable when asked).
#include <QLabel>

#include <optional>

namespace tw {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // Where the "…" goes: at the end (the default), or in the middle for a text whose both
    // ends matter (a token).
    void setElideMode(Qt::TextElideMode mode);
    // Draws the "…" as three full stops of this font, spread so that each stands alone, with a
    // thin space either side, rather than in the label's own font: a small monospaced "…"
    // packs its dots into one narrow cell, which reads as "_", a character the text may hold.
    void setMarkFont(const QFont &font);
    const std::optional<QFont> &markFont() const { return markFont_; }

    // The text either side of the "…" when it is cut to width pixels.
    struct Cut {
        QString head;
        QString tail;
    };
    Cut cut(int width) const;
    // The width the "…" takes, its spacing included.
    int markWidth() const;
    // The text as shown in width pixels.
    QString shownText(int width) const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::TextElideMode mode_ = Qt::ElideRight;
    std::optional<QFont> markFont_;
};

} // namespace tw
