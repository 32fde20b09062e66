#pragma once
// A push button drawn in the faceplate's hardware style, an optional symbol before its text;
// the whole rectangle takes clicks, and keyboard focus shows as a ring.
#include "ui/Controls/HardwareButtonStyle.h"

#include <QAbstractButton>

namespace tw {

class HardwareButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HardwareButton(const QString &text, QWidget *parent = nullptr);

    // Shows text as it is and names the button by it (labels may be receiver or scene names).
    // Use this instead of setText.
    void setLabelText(const QString &text);
    QString labelText() const { return label_; }
    // A symbol (an icon name) shown before the text; none when empty.
    void setSymbol(const QString &symbol);
    QString symbol() const { return symbol_; }

    HardwareButtonStyle buttonStyle() const { return style_; }
    void setSelected(bool selected);
    bool isSelected() const { return style_.selected; }
    void setCornerRadius(double radius);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HardwareButtonStyle style_;
    QString label_;
    QString symbol_;
};

} // namespace tw
