/*
 * Turns the model's zone list into a row of equally wide buttons and paints the capsule behind
 * them. The constructor and the store watch both lead to refresh(), which brings buttons_ to the
 * length of zones_, so that one index means the same zone in both lists. A click goes to the model
 * as a zone choice, and this class sets which button is lit only in refresh().
 */
#include "ui/Faceplate/ZoneSwitch.h"

#include "ui/Controls/PixelLayer.h"
#include "ui/Controls/PlainToolTip.h"
#include "ui/Faceplate/FaceplateButton.h"
#include "ui/StoreWatch.h"

#include <QPainter>
#include <QPainterPath>

namespace tw {
namespace {
constexpr double kPadding = 3.0;
constexpr double kSpacing = 2.0;
constexpr QSizeF kInner{256.0, 56.0};
constexpr double kButtonRadius = 26.0;
} // namespace

QSizeF ZoneSwitch::canvasSizeHint()
{
    return kInner + QSizeF(2 * kPadding, 2 * kPadding);
}

ZoneSwitch::ZoneSwitch(ReceiverStore &store, QWidget *parent) : CanvasWidget(parent), model_(store)
{
    setObjectName(QStringLiteral("zoneSwitch"));
    watchStore(store, this, [this] { refresh(); });
    refresh();
}

void ZoneSwitch::refresh()
{
    const QList<ZoneChoice> next = model_.zones();
    if (next == zones_ && buttons_.size() == next.size())
        return;
    zones_ = next;
    // Existing buttons are reused from the front; only the difference in length is deleted or
    // created.
    while (buttons_.size() > zones_.size())
        delete buttons_.takeLast();
    while (buttons_.size() < zones_.size()) {
        auto *button = new FaceplateButton(this);
        button->setCornerRadius(kButtonRadius);
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            // The index is looked up at click time because a later refresh() may have given this
            // button a different zone.
            const qsizetype i = buttons_.indexOf(button);
            if (i >= 0 && i < zones_.size())
                model_.chooseZone(zones_[i].zone);
        });
        buttons_ << button;
        button->show();
    }
    // The gaps come off first: two zones get (256 - 2) / 2 = 127 each, so the second button starts
    // at 3 + 127 + 2 = 132.
    const double width = zones_.isEmpty() ? 0.0 : (kInner.width() - kSpacing * double(zones_.size() - 1)) / double(zones_.size());
    for (qsizetype i = 0; i < zones_.size(); ++i) {
        const ZoneChoice &zone = zones_[i];
        FaceplateButton *button = buttons_[i];
        FaceplateButtonLabel label;
        label.text = TextStyle{19.0, QFont::Normal};
        label.litText = TextStyle{19.0, QFont::DemiBold};
        button->setObjectName(QStringLiteral("zone:") + zone.label);
        button->setLabel(label);
        button->setPlainText(zone.label);
        button->setAccessibleName(zone.label);
        setPlainToolTip(*button, zone.tooltip);
        button->setLit(zone.selected);
        button->setCanvasRect(QRectF(kPadding + double(i) * (width + kSpacing), kPadding, width, kInner.height()));
        button->applyScale(canvasScale());
    }
    update();
}

void ZoneSwitch::paintCanvas(QPainter &painter)
{
    const QRectF rect(QPointF(0, 0), canvasSize());
    const double radius = rect.height() / 2.0;
    // The size is part of the key because the capsule's shape depends on it.
    drawKept(painter, rect, QStringLiteral("zoneCapsule|%1x%2").arg(rect.width()).arg(rect.height()), [&](QPainter &p) {
        QPainterPath capsule;
        capsule.addRoundedRect(rect, radius, radius);
        p.fillPath(capsule, QColor::fromRgbF(0, 0, 0, 0.6f));
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 1.0));
        p.setBrush(Qt::NoBrush);
        // Insetting by half the pen width keeps the whole one-unit stroke inside the capsule.
        p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    });
}

} // namespace tw
