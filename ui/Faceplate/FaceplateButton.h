#pragma once
// A hardware button of the faceplate (favourite inputs and programs, menus, zones): the
// shared hardware style with a label of an optional symbol over one or two lines of text,
// amber while lit. Its lit state is what a screen reader reads as selected.
#include "ui/Controls/CanvasPaint.h"
#include "ui/Controls/CanvasWidget.h"
#include "ui/Controls/PixelLayer.h"

class QMenu;

namespace tw {

struct FaceplateButtonLabel {
    QString symbol;          // none when empty
    double symbolSize = 26.0;
    TextStyle text{17.0};
    TextStyle litText{17.0}; // the text's style while lit
    int maxLines = 1;
    double minScale = 1.0;   // the text may shrink to this part of its size to fit
    double horizontalPadding = 0.0;
    double spacing = 8.0;
};

class FaceplateButton : public CanvasButton {
    Q_OBJECT
public:
    explicit FaceplateButton(QWidget *parent = nullptr);

    void setLabel(const FaceplateButtonLabel &label);
    void setCornerRadius(double radius);
    // A menu that opens below the button when it is pressed (its texts are the caller's).
    void setMenu(QMenu *menu);
    QMenu *menu() const { return menu_; }

protected:
    void paintCanvas(QPainter &painter) override;
    // The label inside the body rectangle, in colour; the default draws symbol and text.
    virtual void paintLabel(QPainter &painter, const QRectF &body, const QColor &colour);

private:
    FaceplateButtonLabel label_;
    double cornerRadius_ = 6.0;
    QMenu *menu_ = nullptr;
    PixelLayer body_; // the body without its label, kept between paints
};

// A faceplate button that opens a menu; a screen reader reaches the menu's items through it.
class MenuButton : public FaceplateButton {
    Q_OBJECT
public:
    explicit MenuButton(QWidget *parent = nullptr);
};

} // namespace tw
