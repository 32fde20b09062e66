/*
 * Describes a menu button to assistive technology as a button that has a popup and can be checked,
 * with its menu as the only child. Qt reaches it through the factory that
 * installMenuButtonAccessibility() registers. Name, value and state are read from the button on
 * each query, and actions are turned into ordinary clicks.
 */
#include "ui/MenuButtonAccessible.h"

#include "ui/FaceplateButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>

namespace tw {
namespace {

class MenuButtonAccessible : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(MenuButton *button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    FaceplateButton *button() const { return static_cast<FaceplateButton *>(widget()); }
    QAccessibleInterface *menu() const
    {
        return button()->menu() ? QAccessible::queryAccessibleInterface(button()->menu()) : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        // Without an accessible name of its own the button is announced by its visible text; the
        // value is that text in either case.
        if (t == QAccessible::Name && button()->accessibleName().isEmpty())
            return button()->plainText();
        if (t == QAccessible::Value)
            return button()->plainText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.checkable = true;
        // The lit look is reported as the checked state, so that a highlight visible only on
        // screen can be announced too.
        s.checked = button()->isLit();
        return s;
    }

    int childCount() const override { return menu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override { return index == 0 ? menu() : nullptr; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The null check comes first because without a menu both pointers could be null, and they
        // would then match as child 0.
        return child && child == menu() ? 0 : -1;
    }

    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString &name) override
    {
        // Both actions do the same thing, since a click is how this button is operated; other
        // names are ignored.
        if (name == pressAction() || name == showMenuAction())
            button()->click();
    }
};

QAccessibleInterface *menuButtonFactory(const QString &className, QObject *object)
{
    // The name must match the meta-object's, namespace included. Null tells Qt that this factory
    // doesn't handle the object.
    if (className != QLatin1String("tw::MenuButton") || !object)
        return nullptr;
    return new MenuButtonAccessible(static_cast<MenuButton *>(object));
}
} // namespace

void installMenuButtonAccessibility()
{
    // The static initialiser keeps repeated calls from registering the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(menuButtonFactory);
        return true;
    }();
    (void)installed;
}

} // namespace tw
