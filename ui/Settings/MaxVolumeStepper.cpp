/*
 * Holds a decibel cap that the user moves in steps and that a screen reader can read, step or set.
 * Both routes end in setValue(), which drops repeats, stores the number, redraws and then
 * notifies. Range and grid are applied before that, in steppedMaxVolume() and proposedMaxVolume(),
 * because setValue() takes its number as given.
 */
#include "ui/Settings/MaxVolumeStepper.h"

#include "ui/Controls/DecibelText.h"
#include "ui/Controls/ValueAccessible.h"

#include <QAccessible>
#include <QAccessibleValueChangeEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

class MaxVolumeAccessible : public ValueAccessible {
public:
    explicit MaxVolumeAccessible(MaxVolumeStepper *stepper) : ValueAccessible(stepper, QAccessible::SpinBox) {}

    MaxVolumeStepper *stepper() const { return static_cast<MaxVolumeStepper *>(widget()); }

    QVariant currentValue() const override { return stepper()->value(); }
    QVariant maximumValue() const override { return stepper()->maximum(); }
    QVariant minimumValue() const override { return stepper()->minimum(); }
    // Without a step it can read, the bridge would step a tenth of the range.
    QVariant minimumStepSize() const override { return stepper()->singleStep(); }

protected:
    void propose(double value) override
    {
        if (const std::optional<double> v = proposedMaxVolume(value))
            stepper()->setValue(*v);
    }
    void step(int direction) override { stepper()->stepBy(direction); }
};

QAccessibleInterface *maxVolumeFactory(const QString &, QObject *object)
{
    if (auto *stepper = qobject_cast<MaxVolumeStepper *>(object))
        return new MaxVolumeAccessible(stepper);
    // A null result lets Qt try its other factories; an interface returned above belongs to Qt
    // from then on.
    return nullptr;
}

void installMaxVolumeAccessibility()
{
    // The static's initialiser runs once per process, at the first stepper, so later ones do not
    // register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(maxVolumeFactory);
        return true;
    }();
    (void)installed;
}
} // namespace

double steppedMaxVolume(double value, int steps)
{
    return std::clamp(value + steps * kMaxVolumeStepDB, kMaxVolumeLowestDB, kMaxVolumeHighestDB);
}

std::optional<double> proposedMaxVolume(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    // Both ends lie on the grid (-160 and 33 steps), so rounding after the clamp cannot leave the
    // range. A proposed 3.3 is 6.6 steps, which rounds to 7 and gives 3.5.
    const double inRange = std::clamp(value, kMaxVolumeLowestDB, kMaxVolumeHighestDB);
    return std::round(inRange / kMaxVolumeStepDB) * kMaxVolumeStepDB;
}

MaxVolumeStepper::MaxVolumeStepper(QWidget *parent) : QAbstractSpinBox(parent)
{
    installMaxVolumeAccessibility();
    // Just the inner line edit is read-only: typing is off while the spin box itself can still
    // step.
    lineEdit()->setReadOnly(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setAccessibleName(QStringLiteral("Maximum volume"));
    // value_ starts at 0, and setValue(0) would return early, so the first text is written here.
    showValue();
}

void MaxVolumeStepper::setValue(double value)
{
    // A step up at 16.5 is clamped back to 16.5 and ends here, without a signal.
    if (value == value_)
        return;
    value_ = value;
    showValue();
    Q_EMIT valueChanged(value_);
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value_);
        QAccessible::updateAccessibility(&event);
    }
}

void MaxVolumeStepper::stepBy(int steps)
{
    setValue(steppedMaxVolume(value_, steps));
}

QSize MaxVolumeStepper::sizeHint() const
{
    QSize size = QAbstractSpinBox::sizeHint();
    size.setWidth(std::max(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("-80.0 dB")) + 48));
    return size;
}

QAbstractSpinBox::StepEnabled MaxVolumeStepper::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (value_ < kMaxVolumeHighestDB)
        enabled |= StepUpEnabled;
    if (value_ > kMaxVolumeLowestDB)
        enabled |= StepDownEnabled;
    return enabled;
}

// The wheel is for scrolling the form: a cap must never move under a passing pointer.
void MaxVolumeStepper::wheelEvent(QWheelEvent *event)
{
    // An ignored wheel event travels on to the parent widget.
    event->ignore();
}

// The shown text cannot be edited, so it is never shown selected.
void MaxVolumeStepper::focusInEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusInEvent(event);
    // This must follow the base handler, which selects the text when focus arrives by Tab.
    lineEdit()->deselect();
}

void MaxVolumeStepper::showValue()
{
    const QString text = halfDecibelText(value_) + QStringLiteral(" dB");
    lineEdit()->setText(text);
    setAccessibleDescription(text);
    update();
}

} // namespace tw
