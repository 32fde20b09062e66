/*
 * Reports the user's changes as signals and leaves the seeking to its owner. Mouse and screen
 * reader changes both go through setValue, whose valueChanged handler emits the preview, while
 * display sets values under updating_ so that they stay silent. Arrow keys and accessibility steps
 * do not move the slider: they emit nudgeRequested, and the new position comes back through
 * display.
 */
#include "ui/NowPlaying/SeekSlider.h"

#include "ui/Controls/PlainToolTip.h"
#include "ui/NowPlaying/NowPlayingButtons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace tw {
namespace {
constexpr double kHeight = 22;
constexpr double kGroove = 4;
constexpr double kHandle = 16;
} // namespace

SeekSlider::SeekSlider(QWidget *parent) : PanelSlider(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Song position"));
    connect(this, &QSlider::valueChanged, this, [this](int v) {
        if (updating_)
            return;
        Q_EMIT previewRequested(v);
        // A change outside a drag (a screen reader's new value) is a whole seek at once.
        if (!isSliderDown())
            Q_EMIT commitRequested();
    });
}

void SeekSlider::setScale(double s)
{
    scale_ = s;
    updateGeometry();
    update();
}

void SeekSlider::setTint(const QColor &tint)
{
    tint_ = tint;
    update();
}

void SeekSlider::display(qint64 maximum, qint64 value, bool enabled, const QString &valueText, const QString &help)
{
    // Covers setRange as well as setValue, because a shorter range can itself change the value and
    // fire valueChanged.
    updating_ = true;
    // QSlider works in int, so longer durations are cut to its largest value.
    const int top = int(std::clamp<qint64>(maximum, 1, std::numeric_limits<int>::max()));
    setRange(0, top);
    // The user's drag shows its own preview: the store reports it back as the position.
    setValue(int(std::clamp<qint64>(value, 0, top)));
    updating_ = false;
    setEnabled(enabled);
    setToolTip(plainToolTip(help)); // the description is the value text
    // A screen reader is told only when the spoken text differs, not at every refresh.
    if (accessibleDescription() != valueText) {
        setAccessibleDescription(valueText);
        notifyValueChanged();
    }
    update();
}

void SeekSlider::setUnitValue(double ms)
{
    // Clamped while still 64 bits wide, so a huge request cannot overflow in the conversion to
    // int.
    setValue(int(std::clamp(std::llround(ms), qint64(minimum()), qint64(maximum()))));
}

void SeekSlider::stepUnit(int direction)
{
    Q_EMIT nudgeRequested(direction);
}

QSize SeekSlider::sizeHint() const
{
    return {int(200 * scale_), int(std::ceil(kHeight * scale_))};
}

void SeekSlider::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        Q_EMIT nudgeRequested(-1);
        break;
    case Qt::Key_Right:
        Q_EMIT nudgeRequested(1);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        break; // a slider's own keys change nothing here
    default:
        QWidget::keyPressEvent(event); // not ours: the window sees it (Escape, shortcuts)
        return;
    }
    event->accept();
}

void SeekSlider::wheelEvent(QWheelEvent *event)
{
    // Accepted without calling the base class, so the wheel neither moves the slider nor scrolls a
    // parent.
    event->accept();
}

QRectF SeekSlider::grooveRect() const
{
    // Half a handle stays free at each end, so the handle fits at both extremes. At scale 1 a
    // width of 200 gives a groove from 8 to 192. The minimum width of 1 keeps valueAt from
    // dividing by zero.
    const double h = kHandle * scale_;
    return QRectF(h / 2, (height() - kGroove * scale_) / 2, std::max(1.0, width() - h), kGroove * scale_);
}

int SeekSlider::valueAt(double x) const
{
    const QRectF groove = grooveRect();
    // Points beyond the groove count as its ends. On that groove, x = 100 is (100 - 8) / 184 =
    // 0.5, which is 125000 in a range of 0 to 250000.
    const double f = std::clamp((x - groove.left()) / groove.width(), 0.0, 1.0);
    return minimum() + int(std::lround(f * (maximum() - minimum())));
}

void SeekSlider::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Must come before setValue; otherwise the valueChanged handler would see no drag and commit
    // at the press.
    setSliderDown(true);
    setValue(valueAt(event->position().x()));
    event->accept();
}

void SeekSlider::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without a drag in progress change nothing.
    if (isSliderDown())
        setValue(valueAt(event->position().x()));
    event->accept();
}

void SeekSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (isSliderDown() && event->button() == Qt::LeftButton) {
        setSliderDown(false);
        Q_EMIT commitRequested();
    }
    event->accept();
}

void SeekSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF groove = grooveRect();
    const double r = groove.height() / 2;
    // An empty range puts the handle at the left instead of dividing by zero.
    const double f = maximum() > minimum() ? double(value() - minimum()) / (maximum() - minimum()) : 0.0;
    const double opacity = isEnabled() ? 1.0 : 0.45;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.5f));
    painter.drawRoundedRect(groove, r, r);
    painter.setBrush(withAlpha(tint_, 0.85 * opacity));
    painter.drawRoundedRect(QRectF(groove.left(), groove.top(), groove.width() * f, groove.height()), r, r);
    const double h = kHandle * scale_;
    const QPointF centre(groove.left() + groove.width() * f, height() / 2.0);
    painter.setBrush(isEnabled() ? withAlpha(tint_, 0.95) : QColor::fromRgbF(0.35f, 0.33f, 0.3f));
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6f), 1.0 * scale_));
    painter.drawEllipse(centre, h / 2, h / 2);
}

} // namespace tw
