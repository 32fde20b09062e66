#pragma once
// A widget with a value as a screen reader meets it: the value interface (current value,
// minimum, maximum, step), the increase and decrease actions, and the shown value text (the
// widget's accessible description) as its value text. Subclasses say how to read and change it.
#include <QAccessible>
#include <QAccessibleWidget>

namespace tw {

class ValueAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ValueAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    void setCurrentValue(const QVariant &value) override;
    QStringList actionNames() const override;
    void doAction(const QString &name) override;

protected:
    // A value a screen reader proposed, already read as a number (not yet checked for finiteness).
    virtual void propose(double value) = 0;
    // One step up (+1) or down (-1).
    virtual void step(int direction) = 0;
};

} // namespace tw
