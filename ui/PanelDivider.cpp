/*
 * Draws the panel's horizontal and vertical dividers as two parallel lines, a dark one and a faint
 * light one beside it. Each is fixed at two lines thick and expands along its length.
 */
#include "ui/PanelDivider.h"

#include <QPainter>

namespace tw {
namespace {
constexpr int kLine = 1;
// Both colours are translucent, so the panel's ground shows through.
const QColor kGroove = QColor::fromRgbF(0, 0, 0, 0.7f);
const QColor kEdge = QColor::fromRgbF(1, 1, 1, 0.07f);
} // namespace

PanelDivider::PanelDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(2 * kLine);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), kLine), kGroove);
    painter.fillRect(QRect(0, kLine, width(), kLine), kEdge);
}

VerticalPanelDivider::VerticalPanelDivider(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(2 * kLine);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void VerticalPanelDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, kLine, height()), kGroove);
    painter.fillRect(QRect(kLine, 0, kLine, height()), kEdge);
}

} // namespace tw
