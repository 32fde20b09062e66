#include "ui/Controls/PanelDivider.h"

#include <QPainter>

namespace tw {
namespace {
constexpr int kLine = 1;
const QColor kGroove = QColor::fromRgbF(0, 0, 0, 0.7f);
const QColor kEdge = QColor::fromRgbF(1, 1, 1, 0.07f);
} // namespace

void paintDivider(QPainter &painter, const QRectF &rect)
{
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), kLine), kGroove);
    painter.fillRect(QRectF(rect.left(), rect.top() + kLine, rect.width(), kLine), kEdge);
}

void paintVerticalDivider(QPainter &painter, const QRectF &rect)
{
    painter.fillRect(QRectF(rect.left(), rect.top(), kLine, rect.height()), kGroove);
    painter.fillRect(QRectF(rect.left() + kLine, rect.top(), kLine, rect.height()), kEdge);
}

PanelDivider::PanelDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(2 * kLine);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintDivider(painter, QRectF(rect()));
}

VerticalPanelDivider::VerticalPanelDivider(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(2 * kLine);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void VerticalPanelDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintVerticalDivider(painter, QRectF(rect()));
}

} // namespace tw
