#pragma once
// Hairline grooves between faceplate sections: a dark line over a light edge.
// PanelDivider runs across (two 1-point rows), VerticalPanelDivider runs down (two columns).
#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace tw {

// The two grooves drawn into rect: across (two rows) or down (two columns), 1 point each.
void paintDivider(QPainter &painter, const QRectF &rect);
void paintVerticalDivider(QPainter &painter, const QRectF &rect);
// A thin translucent rule filling rect in colour, kept as a picture (see paintVerticalDivider).
void paintRule(QPainter &painter, const QRectF &rect, const QColor &colour);

class PanelDivider : public QWidget {
    Q_OBJECT
public:
    explicit PanelDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class VerticalPanelDivider : public QWidget {
    Q_OBJECT
public:
    explicit VerticalPanelDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tw
