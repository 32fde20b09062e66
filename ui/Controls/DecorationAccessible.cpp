/*
 * Gives marked widgets an accessibility interface with no text, children or actions. Marking sets
 * a property on the widget, which the factory checks when Qt asks for its interface.
 */
#include "ui/Controls/DecorationAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace tw {
namespace {

constexpr char kDecorationProperty[] = "tw.decoration";

class DecorationAccessible : public QAccessibleWidget {
public:
    explicit DecorationAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override
    {
        // Starts from the widget's real state and overrides just these two flags.
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QStringList actionNames() const override { return {}; }
};

QAccessibleInterface *decorationFactory(const QString &, QObject *object)
{
    // Returning null leaves other objects to Qt's remaining factories; the widget check also makes
    // the cast below valid.
    if (!object || !object->isWidgetType() || !object->property(kDecorationProperty).toBool())
        return nullptr;
    return new DecorationAccessible(static_cast<QWidget *>(object));
}

} // namespace

void markAsDecoration(QWidget &widget)
{
    // A static's initialiser runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(decorationFactory);
        return true;
    }();
    (void)installed;
    widget.setProperty(kDecorationProperty, true);
    widget.setFocusPolicy(Qt::NoFocus);
}

} // namespace tw
