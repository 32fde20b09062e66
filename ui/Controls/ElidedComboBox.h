#pragma once
// A pop-up picker whose chosen item ends in "…" where its room ends, instead of being cut at
// the edge. It asks for the room of a few letters only, so a long name never widens its panel.
#include <QComboBox>

namespace tw {

class ElidedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ElidedComboBox(QWidget *parent = nullptr);

    // The chosen item as the picker shows it at its present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The room for the chosen item's text, inside the picker's frame and beside its arrow.
    QRect textRoom() const;
};

} // namespace tw
