/*
 * Paints a combo box whose current text is shortened to the width the style leaves for it. The
 * same measurement serves painting and shownText, so both agree on where the text is cut.
 */
#include "ui/Controls/ElidedComboBox.h"

#include <QFontMetrics>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace tw {
namespace {
// The letters a picker keeps room for before its text gives way to "…".
constexpr int kLettersKept = 8;
// The style draws the label a pixel in from either side of its field.
constexpr int kLabelInset = 2;
} // namespace

ElidedComboBox::ElidedComboBox(QWidget *parent) : QComboBox(parent)
{
    // Sizes the box by the minimum contents length, not by its longest item.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(kLettersKept);
}

QRect ElidedComboBox::textRoom() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    QRect room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // An icon takes its width plus 4 pixels from the text: one 16 wide moves the left edge by 20,
    // before the inset.
    if (!option.currentIcon.isNull())
        room.setLeft(room.left() + option.iconSize.width() + 4);
    return room.adjusted(kLabelInset, 0, -kLabelInset, 0);
}

QString ElidedComboBox::shownText() const
{
    // A very narrow box can leave a negative width, which counts as 0.
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, std::max(0, textRoom().width()));
}

void ElidedComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        // The label is drawn in the ButtonText colour, so the placeholder's colour is put in that
        // role.
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    } else {
        option.currentText = shownText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace tw
