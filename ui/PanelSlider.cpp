/*
 * Gives sliders an accessibility interface that speaks in their own units instead of raw slider
 * steps, and implements the volume slider on top of it. Screen reader requests go through the
 * virtual unit methods, so each subclass decides what a value or a step does. The first slider
 * built installs the factory.
 */
#include "ui/PanelSlider.h"

#include <QAccessible>
#include <QAccessibleValueChangeEvent>
#include <QAccessibleWidget>
#include <QSignalBlocker>

#include <cmath>

namespace tw {
namespace {

class PanelSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit PanelSliderAccessible(PanelSlider *slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    PanelSlider *slider() const { return static_cast<PanelSlider *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt finds the value interface only through this cast; without it a screen reader could
        // not read or set the value.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        // The spoken value is the accessible description, which the sliders keep as readable text.
        if (t == QAccessible::Value)
            return slider()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return slider()->unitValue(); }
    void setCurrentValue(const QVariant &value) override
    {
        bool ok = false;
        const double v = value.toDouble(&ok);
        // Text that is no number, infinities and a disabled slider are ignored.
        if (ok && std::isfinite(v) && slider()->isEnabled())
            slider()->setUnitValue(v);
    }
    QVariant maximumValue() const override { return slider()->unitMaximum(); }
    QVariant minimumValue() const override { return slider()->unitMinimum(); }
    QVariant minimumStepSize() const override { return slider()->unitStep(); }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        names << increaseAction() << decreaseAction();
        return names;
    }
    void doAction(const QString &name) override
    {
        if (name == increaseAction())
            slider()->stepUnit(1);
        else if (name == decreaseAction())
            slider()->stepUnit(-1);
        else
            QAccessibleWidget::doAction(name);
    }
};

// Goes by the object's type rather than the class name, so subclasses are covered too.
QAccessibleInterface *panelSliderFactory(const QString &, QObject *object)
{
    if (auto *slider = qobject_cast<PanelSlider *>(object))
        return new PanelSliderAccessible(slider);
    return nullptr;
}
} // namespace

PanelSlider::PanelSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    installPanelSliderAccessibility();
}

void PanelSlider::notifyValueChanged()
{
    // Skips building the event when no assistive technology is listening.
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
    // Slider positions count grid steps from the minimum. From -80 to 0 in steps of 0.5 there are
    // 160, and a value of -30 lands on 100.
    const int top = std::max(0, int(std::lround((upperBound - minimum_) / step_)));
    const int at = std::clamp(int(std::lround((value - minimum_) / step_)), 0, top);
    // Keeps values set by the program from being sent out as volumeChosen.
    updating_ = true;
    setRange(0, top);
    setValue(at);
    updating_ = false;
    if (accessibleDescription() != readout) {
        setAccessibleDescription(readout);
        notifyValueChanged();
    }
}

void VolumeSlider::setUnitValue(double dB)
{
    // Rounds to the nearest step: on that grid -25.3 becomes 109, which is -25.5. updating_ is not
    // set, so a change counts as the user's choice.
    setValue(std::clamp(int(std::lround((dB - minimum_) / step_)), minimum(), maximum()));
}

void VolumeSlider::stepUnit(int direction)
{
    // QSlider keeps the result in range, so a step past either end changes nothing.
    setValue(value() + direction);
}

} // namespace tw
