#pragma once
// A push button drawn in the faceplate's hardware style; the whole rectangle takes clicks.
#include "ui/HardwareButtonStyle.h"

#include <QAbstractButton>

namespace tw {

class HardwareButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HardwareButton(const QString &text, QWidget *parent = nullptr);

    // Sets the label as plain text: an ampersand is shown, never made a keyboard mnemonic
    // (labels may be receiver names). Use this instead of setText.
    void setLabelText(const QString &text);

    HardwareButtonStyle buttonStyle() const { return style_; }
    void setSelected(bool selected);
    bool isSelected() const { return style_.selected; }
    void setCornerRadius(double radius);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HardwareButtonStyle style_;
};

} // namespace tw
