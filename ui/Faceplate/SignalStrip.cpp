/*
 * Paints the signal strip and tells the store when it is on screen. refresh() turns the store's
 * signal information into values_, and repaints only when they differ. paintCanvas() then works
 * inwards from both ends: the caption from the left, the readouts from the right, and the format
 * lights in the room between. The background and each light are drawn through kept pictures, so
 * their keys must name what changes their look.
 */
#include "ui/Faceplate/SignalStrip.h"

#include "store/ReceiverStore.h"
#include "ui/Controls/CanvasPaint.h"
#include "ui/Controls/PanelDivider.h"
#include "ui/Faceplate/SignalStripModel.h"
#include "ui/StoreWatch.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace tw {
namespace {
constexpr double kPadding = 22.0;
constexpr double kCornerRadius = 10.0;
constexpr double kSeparatorPadding = 14.0;
constexpr double kLightSpacing = 7.0;
// Gives 25 canvas points on each side of a light's box; a wider glow radius below needs a larger
// reach here, or its edge is cut off.
constexpr double kLightGlowReach = 2 * 12.0 + 1.0; // the wider glow's reach, and a pixel's rounding
constexpr double kMinimumGap = 20.0;
constexpr double kReadoutSpacing = 24.0;
constexpr double kTitleSpacing = 8.0;
const TextStyle kCaption{10.5, QFont::DemiBold, 1.8};
const TextStyle kLight{11.0, QFont::DemiBold, 1.5};
const TextStyle kTitle{9.5, QFont::DemiBold, 1.4};
const TextStyle kValue{20.0, QFont::Medium};

QColor stripAmber(double alpha = 1.0)
{
    return QColor::fromRgbF(0.96f, 0.63f, 0.32f, float(alpha));
}
} // namespace

SignalStrip::SignalStrip(ReceiverStore &store, QWidget *parent)
    : CanvasWidget(parent), store_(store), values_(std::nullopt, false)
{
    setObjectName(QStringLiteral("signalStrip"));
    // Needed before refresh(), which returns early when the store's values equal these initial
    // ones and would then leave the strip without a name.
    setAccessibleName(signalStripLabel(values_));
    watchStore(store, this, [this] { refresh(); });
    refresh();
}

void SignalStrip::placeStrip(const QRectF &rect)
{
    // A 400 by 50 strip gets a 420 by 70 widget; paintCanvas() takes the same margin off again, so
    // the shadow has room to fall outside the strip.
    setCanvasRect(rect.adjusted(-kMargin, -kMargin, kMargin, kMargin));
}

void SignalStrip::refresh()
{
    SignalStripValues next = signalStripValues(store_);
    // The store's change notice covers more than the signal, so equal values end here without a
    // repaint.
    if (next == values_)
        return;
    values_ = std::move(next);
    setAccessibleName(signalStripLabel(values_));
    update();
}

void SignalStrip::showEvent(QShowEvent *event)
{
    CanvasWidget::showEvent(event);
    // The flag is set before the notice, so whatever runs in signalDisplayChanged() already finds
    // the new visibility. hideEvent() keeps the same order.
    store_.setSignalStripVisible(true);
    store_.signalDisplayChanged();
}

void SignalStrip::hideEvent(QHideEvent *event)
{
    CanvasWidget::hideEvent(event);
    store_.setSignalStripVisible(false);
    store_.signalDisplayChanged();
}

void SignalStrip::paintCanvas(QPainter &painter)
{
    const QRectF strip = QRectF(QPointF(0, 0), canvasSize()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const bool active = values_.active;
    // Background: shadow, dark gradient, a warm glow from the leading edge; then the edge.
    // It changes only with the size and whether a signal is there.
    const QString bodyKey = QStringLiteral("%1|%2x%3").arg(active).arg(strip.width()).arg(strip.height());
    // The drawing below depends on the strip's size, the active flag and constants. Anything else
    // it comes to use must join the key, or a kept picture could be shown out of date.
    body_.draw(painter, canvasBounds(), bodyKey, [&](QPainter &p) {
        QPainterPath body;
        body.addRoundedRect(strip, kCornerRadius, kCornerRadius);
        drawShapeGlow(p, body, QColor::fromRgbF(0, 0, 0, 0.9f), 6.0, QPointF(0, 2));
        QLinearGradient dark(strip.topLeft(), strip.bottomRight());
        dark.setColorAt(0.0, QColor::fromRgbF(0.11f, 0.065f, 0.03f));
        dark.setColorAt(1.0, QColor::fromRgbF(0.06f, 0.035f, 0.02f));
        p.fillPath(body, dark);
        QRadialGradient warm(QPointF(strip.left(), strip.center().y()), 700.0);
        warm.setColorAt(0.0, stripAmber(active ? 0.09 : 0.03));
        warm.setColorAt(1.0, Qt::transparent);
        p.fillPath(body, warm);
        p.setPen(QPen(stripAmber(active ? 0.45 : 0.2), 1.2));
        p.setBrush(Qt::NoBrush);
        // The inset is half of the 1.2 pen, which keeps the whole stroke inside the filled shape;
        // the radius shrinks by the same amount so the corners stay parallel.
        p.drawRoundedRect(strip.adjusted(0.6, 0.6, -0.6, -0.6), kCornerRadius - 0.6, kCornerRadius - 0.6);
    });

    const double mid = strip.center().y();
    double x = strip.left() + kPadding;
    // Caption and separator.
    const QFont caption = canvasFont(kCaption, painter.device());
    const double captionWidth = textWidth(caption, QStringLiteral("SIGNAL"));
    painter.setFont(caption);
    painter.setPen(stripAmber(0.6));
    painter.drawText(QRectF(x, strip.top(), captionWidth + 2, strip.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("SIGNAL"));
    // From here x is the left limit of the free space. It moves past the caption and the rule, and
    // later past each light.
    x += captionWidth + kSeparatorPadding;
    paintRule(painter, QRectF(x, mid - 11.0, 1.0, 22.0), stripAmber(0.25));
    x += 1.0 + kSeparatorPadding;

    // Readouts from the trailing edge, so they keep their room when space is short.
    const QFont title = canvasFont(kTitle, painter.device());
    const QFont value = canvasFont(kValue, painter.device());
    const std::pair<QString, QString> readouts[] = {{QStringLiteral("FORMAT"), values_.format},
                                                    {QStringLiteral("SAMPLE RATE"), values_.sampleRate},
                                                    {QStringLiteral("BIT DEPTH"), values_.bitDepth}};
    double readoutsWidth = 0.0;
    for (const auto &[name, text] : readouts)
        readoutsWidth += textWidth(title, name) + kTitleSpacing + textWidth(value, text);
    // Three readouts have two gaps between them; a fourth would need this factor raised.
    readoutsWidth += 2 * kReadoutSpacing;
    const double right = strip.right() - kPadding;
    const double available = right - x;
    // Readouts of 400 in a space of 320 give a factor of 0.8. At 800 the ratio would be 0.4, and
    // the floor of 0.5 applies instead so the values stay readable.
    const double shrink = readoutsWidth > available && readoutsWidth > 0 ? std::max(0.5, available / readoutsWidth) : 1.0;
    // Never starts left of x, so the readouts cannot begin over the caption.
    double rx = std::max(x, right - readoutsWidth * shrink);
    const double lightsEnd = rx - kMinimumGap;
    const QFontMetricsF valueMetrics(value);
    // Centres the value font's ascent and descent on the middle line: with 18 and 5 the baseline
    // lies 6.5 below it, and the text reaches 11.5 either way. Titles share this baseline.
    const double baseline = mid + (valueMetrics.ascent() - valueMetrics.descent()) / 2.0;
    for (const auto &[name, text] : readouts) {
        const bool lit = readoutLit(values_, text);
        // Only the value's font is reduced; the title keeps its size.
        const QFont v = shrink < 1.0 ? fittedFont(value, text, textWidth(value, text) * shrink, 0.5) : value;
        painter.setFont(title);
        painter.setPen(stripAmber(active ? 0.55 : 0.25));
        const double titleWidth = textWidth(title, name);
        painter.drawText(QPointF(rx, baseline), name);
        rx += titleWidth + kTitleSpacing;
        const double valueWidth = textWidth(v, text);
        // The top comes from the ascent of the font in use, so a reduced value still sits on the
        // shared baseline.
        const QRectF valueRect(rx, baseline - QFontMetricsF(v).ascent(), valueWidth + 1, QFontMetricsF(v).height());
        drawGlowingText(painter, valueRect, Qt::AlignLeft | Qt::AlignTop, text, v, stripAmber(lit ? 1.0 : 0.22),
                        lit ? stripAmber(0.55) : QColor(Qt::transparent), 6.0);
        rx += valueWidth + kReadoutSpacing;
    }

    // Format lights, as many as fit before the readouts.
    const QFont light = canvasFont(kLight, painter.device());
    const double lightHeight = lineHeight(light) + 8.0;
    for (FormatLight f : kAllFormatLights) {
        const QString text = rawValue(f);
        const double w = textWidth(light, text) + 14.0;
        // Stops at the first light that does not fit, even if a shorter one follows, so the lights
        // shown are the leading ones of the fixed order.
        if (x + w > lightsEnd)
            break;
        const bool lit = values_.lights.contains(f);
        const QRectF box(x, mid - lightHeight / 2.0, w, lightHeight);
        // Kept as a picture per text and lit state, with the reach of its widest glow.
        const QString key = QStringLiteral("formatLight|%1|%2|%3|%4x%5").arg(text).arg(lit).arg(light.key()).arg(w).arg(lightHeight);
        // The key carries the box's size but not its position, so moving a light does not change
        // its key.
        drawKept(painter, box.adjusted(-kLightGlowReach, -kLightGlowReach, kLightGlowReach, kLightGlowReach), key, [&](QPainter &p) {
            QPainterPath frame;
            frame.addRoundedRect(box, 3.0, 3.0);
            if (lit) {
                drawShapeGlow(p, frame, stripAmber(0.85 * 0.35), 5.0);
                drawShapeGlow(p, frame, stripAmber(0.4 * 0.35), 12.0);
            }
            p.setPen(QPen(stripAmber(lit ? 0.75 : 0.13), 1.0));
            p.setBrush(Qt::NoBrush);
            // Inset by half the 1.0 pen, with the radius cut from 3.0 to 2.5 to match.
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
            drawGlowingText(p, box, Qt::AlignCenter, text, light, stripAmber(lit ? 1.0 : 0.17),
                            lit ? stripAmber(0.85) : QColor(Qt::transparent), 5.0);
        });
        x += w + kLightSpacing;
    }
}

} // namespace tw
