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

    QVariant currentValue() const override { return knob()->value(); }
    QVariant maximumValue() const override { return knob()->range().hi; }
    QVariant minimumValue() const override { return knob()->range().lo; }
    QVariant minimumStepSize() const override { return knob()->range().step; }

protected:
    // The knob itself refuses a value that is not a number and takes an infinite one to an end.
    void propose(double value) override { knob()->propose(value); }
    void step(int direction) override { knob()->stepBy(direction); }
};

QAccessibleInterface *knobFactory(const QString &className, QObject *object)
{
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
    QAccessibleValueChangeEvent event(knob, knob->value());
    QAccessible::updateAccessibility(&event);
}

} // namespace tw
