/*
 * Routes a screen reader's value changes and step actions to the subclass's propose and step,
 * leaving other requests to QAccessibleWidget.
 */
#include "ui/Controls/ValueAccessible.h"

#include <QWidget>

namespace tw {

void *ValueAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The value interface is the second base, at another address than this, so the cast must come
    // before the pointer turns into void.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ValueAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return widget()->accessibleDescription();
    return QAccessibleWidget::text(t);
}

void ValueAccessible::setCurrentValue(const QVariant &value)
{
    // A value that does not convert, such as "abc", never reaches propose.
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (ok)
        propose(v);
}

QStringList ValueAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    names << increaseAction() << decreaseAction();
    return names;
}

void ValueAccessible::doAction(const QString &name)
{
    if (name == increaseAction())
        step(1);
    else if (name == decreaseAction())
        step(-1);
    else
        QAccessibleWidget::doAction(name);
}

} // namespace tw
