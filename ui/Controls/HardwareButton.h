#pragma once
// A push button drawn in the faceplate's hardware style; the whole rectangle takes clicks.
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
};

} // namespace tw
