/*
 * Presents the knob to assistive technology as a dial with a readable and settable number.
 * installKnobAccessibility() registers a factory, through which Qt creates a KnobAccessible for a
 * knob when one is asked for. Reads come straight from the control, and changes go through its
 * propose() and stepBy(), so nothing is stored here. notifyKnobValueChanged() covers the other
 * direction, telling listeners that the value has moved.
 */
#include "ui/KnobAccessible.h"

#include "ui/KnobControl.h"

#include <QAccessible>
#include <QAccessibleValueChangeEvent>
#include <QAccessibleWidget>

namespace tw {
namespace {

class KnobAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit KnobAccessible(KnobControl *knob) : QAccessibleWidget(knob, QAccessible::Dial) {}

    KnobControl *knob() const { return static_cast<KnobControl *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt finds the value interface only through this cast. The static_cast matters because the
        // second base class lies at a different address from the first.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        // The spoken value is the control's accessible description, which can carry wording that
        // the bare number from currentValue() lacks.
        if (t == QAccessible::Value)
            return knob()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return knob()->value(); }
    void setCurrentValue(const QVariant &value) override
    {
        bool ok = false;
        const double v = value.toDouble(&ok);
        // A variant that doesn't convert to a number is dropped instead of being proposed as 0.
        if (ok)
            knob()->propose(v);
    }
    QVariant maximumValue() const override { return knob()->range().hi; }
    QVariant minimumValue() const override { return knob()->range().lo; }
    QVariant minimumStepSize() const override { return knob()->range().step; }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        names << increaseAction() << decreaseAction();
        return names;
    }
    void doAction(const QString &name) override
    {
        if (name == increaseAction())
            knob()->stepBy(1);
        else if (name == decreaseAction())
            knob()->stepBy(-1);
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *knobFactory(const QString &className, QObject *object)
{
    // Qt passes the class name from the meta-object, namespace included, so renaming or moving the
    // class means changing this text. Returning null lets Qt try its other factories.
    if (className == QLatin1String("tw::KnobControl") && object && object->isWidgetType())
        return new KnobAccessible(static_cast<KnobControl *>(object));
    return nullptr;
}
} // namespace

void installKnobAccessibility()
{
    // The static initialiser runs once, so repeated calls don't register the factory again.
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
