/*
 * Lets a slider count whole steps while screen readers read and set it in its own unit. The
 * accessible interface forwards to the slider's virtual unit methods, which VolumeSlider answers
 * from a grid: minimum_ plus a number of steps of step_. setGrid() brings in outside state
 * silently, whereas a value change by another route is announced through volumeChosen().
 */
#include "ui/Controls/PanelSlider.h"

#include "ui/Controls/FocusRing.h"
#include "ui/Controls/ValueAccessible.h"

#include <QAccessible>
#include <QAccessibleValueChangeEvent>
#include <QSignalBlocker>

#include <cmath>

namespace tw {
namespace {

class PanelSliderAccessible : public ValueAccessible {
public:
    explicit PanelSliderAccessible(PanelSlider *slider) : ValueAccessible(slider, QAccessible::Slider) {}

    PanelSlider *slider() const { return static_cast<PanelSlider *>(widget()); }

    QVariant currentValue() const override { return slider()->unitValue(); }
    QVariant maximumValue() const override { return slider()->unitMaximum(); }
    QVariant minimumValue() const override { return slider()->unitMinimum(); }
    QVariant minimumStepSize() const override { return slider()->unitStep(); }

protected:
    void propose(double value) override
    {
        // NaN and infinity are dropped here because setUnitValue() implementations may round to an
        // integer, which has no meaning for them.
        if (std::isfinite(value) && slider()->isEnabled())
            slider()->setUnitValue(value);
    }
    void step(int direction) override { slider()->stepUnit(direction); }
};

QAccessibleInterface *panelSliderFactory(const QString &, QObject *object)
{
    if (auto *slider = qobject_cast<PanelSlider *>(object))
        return new PanelSliderAccessible(slider);
    return nullptr;
}
} // namespace

PanelSlider::PanelSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    // Installed from the constructor, so the factory is in place before an interface for this
    // slider can be requested.
    installPanelSliderAccessibility();
    showFocusRingAround(*this, -1);
}

void PanelSlider::notifyValueChanged()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(this, unitValue());
    QAccessible::updateAccessibility(&event);
}

void installPanelSliderAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(panelSliderFactory);
        return true;
    }();
    (void)installed;
}

VolumeSlider::VolumeSlider(QWidget *parent) : PanelSlider(parent)
{
    // Qt's default page step is 10; with 1, a paging move is also a single grid step.
    setPageStep(1);
    setSingleStep(1);
    connect(this, &QSlider::valueChanged, this, [this](int step) {
        if (!updating_)
            Q_EMIT volumeChosen(dBForStep(step));
    });
}

void VolumeSlider::setGrid(double minimum, double upperBound, double step, double value, const QString &readout)
{
    minimum_ = minimum;
    step_ = step > 0 ? step : 1;
    // With minimum -80, bound -20 and step 0.5 the slider runs 0...120, and a value of -30.5 sits
    // at 99. A bound below the minimum gives the single position 0.
    const int top = std::max(0, int(std::lround((upperBound - minimum_) / step_)));
    const int at = std::clamp(int(std::lround((value - minimum_) / step_)), 0, top);
    // The flag spans both calls because setRange() can already move the value when the range
    // shrinks, and that must not be emitted as the user's choice.
    updating_ = true;
    setRange(0, top);
    setValue(at);
    updating_ = false;
    // Comes after setValue(), so the event carries the new value. It is sent when the readout's
    // text changes, even if the step does not.
    if (accessibleDescription() != readout) {
        setAccessibleDescription(readout);
        notifyValueChanged();
    }
}

void VolumeSlider::setUnitValue(double dB)
{
    // updating_ is false here, so a new step emits volumeChosen() just as a drag does; landing on
    // the current step emits nothing.
    setValue(std::clamp(int(std::lround((dB - minimum_) / step_)), minimum(), maximum()));
}

void VolumeSlider::stepUnit(int direction)
{
    setValue(value() + direction);
}

} // namespace tw
