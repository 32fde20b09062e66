/*
 * Presents a knob to assistive technology as a dial. The factory wraps a KnobControl in an adapter
 * that holds no value of its own: it reads the knob live through its KnobReading and sends changes
 * back through propose and stepBy, as mouse and keyboard input do. notifyKnobValueChanged
 * announces changes in the other direction.
 */
#include "ui/Controls/KnobAccessible.h"

#include "ui/Controls/KnobControl.h"
#include "ui/Controls/ValueAccessible.h"

#include <QAccessible>
#include <QAccessibleValueChangeEvent>

namespace tw {
namespace {

class KnobAccessible : public ValueAccessible {
public:
    explicit KnobAccessible(KnobControl *knob) : ValueAccessible(knob, QAccessible::Dial) {}

    KnobControl *knob() const { return static_cast<KnobControl *>(widget()); }

    // While the value is unknown there is no value to read, only the description.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface && !knob()->reading().known)
            return nullptr;
        return ValueAccessible::interface_cast(type);
    }

    QVariant currentValue() const override
    {
        const std::optional<double> spoken = knob()->reading().spoken(knob()->value());
        // With nothing to speak, the answer is an invalid QVariant, not a made-up number.
        return spoken ? QVariant(*spoken) : QVariant();
    }
    QVariant maximumValue() const override { return spokenRange().hi; }
    QVariant minimumValue() const override { return spokenRange().lo; }
    QVariant minimumStepSize() const override { return spokenRange().step; }

protected:
    // The knob itself refuses a value that is not a number and takes an infinite one to an end.
    void propose(double value) override { knob()->propose(knob()->reading().knobValue(value)); }
    void step(int direction) override { knob()->stepBy(direction); }

private:
    // Converted through the same reading as currentValue, so limits and step match the value they
    // are read with.
    KnobRange spokenRange() const { return knob()->reading().spokenRange(knob()->range()); }
};

QAccessibleInterface *knobFactory(const QString &className, QObject *object)
{
    // The name must be the namespaced one that the meta-object reports, and it is what makes the
    // static_cast valid. For other classes, null lets Qt try its other factories.
    if (className == QLatin1String("tw::KnobControl") && object && object->isWidgetType())
        return new KnobAccessible(static_cast<KnobControl *>(object));
    return nullptr;
}
} // namespace

void installKnobAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(knobFactory);
        return true;
    }();
    (void)installed;
}

void notifyKnobValueChanged(KnobControl *knob)
{
    if (!QAccessible::isActive())
        return;
    const std::optional<double> spoken = knob->reading().spoken(knob->value());
    if (!spoken)
        return;
    QAccessibleValueChangeEvent event(knob, *spoken);
    QAccessible::updateAccessibility(&event);
}

} // namespace tw
