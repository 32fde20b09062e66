/*
 * Gives buttons that open a menu a screen-reader interface with the menu as its only child. The
 * menu comes from the button itself if it is a FaceplateButton, otherwise from a dynamic property
 * written by setAccessibleMenu(). Qt offers objects to the installed factory, which returns null
 * for those it does not handle so that they get another interface.
 */
#include "ui/Controls/MenuButtonAccessible.h"

#include "ui/Faceplate/FaceplateButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>

namespace tw {
namespace {

constexpr char kMenuProperty[] = "twAccessibleMenu";

class MenuButtonAccessible : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
    // A faceplate button reads by its plain label and is checked while lit.
    FaceplateButton *faceplate() const { return qobject_cast<FaceplateButton *>(widget()); }
    QAccessibleInterface *menu() const
    {
        // A faceplate button's own menu wins even if the property is set. An unset property
        // converts to a null object, which leaves the button without a child.
        QMenu *m = faceplate() ? faceplate()->menu() : qobject_cast<QMenu *>(button()->property(kMenuProperty).value<QObject *>());
        return m ? QAccessible::queryAccessibleInterface(m) : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the button takes precedence over its label; the value below is
        // the label in either case.
        if (faceplate() && t == QAccessible::Name && button()->accessibleName().isEmpty())
            return faceplate()->plainText();
        if (faceplate() && t == QAccessible::Value)
            return faceplate()->plainText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        if (faceplate()) {
            s.checkable = true;
            s.checked = faceplate()->isLit();
        }
        return s;
    }

    int childCount() const override { return menu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override { return index == 0 ? menu() : nullptr; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Without the null test, a null child would match the null menu() of a button that has no
        // menu and be reported at index 0.
        return child && child == menu() ? 0 : -1;
    }

    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString &name) override
    {
        // Both actions click the button, since pressing it is what opens the menu. click() does
        // nothing on a disabled button.
        if (name == pressAction() || name == showMenuAction())
            button()->click();
    }
};

QAccessibleInterface *menuButtonFactory(const QString &className, QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (!button)
        return nullptr;
    // Qt asks again with each base class name, so subclasses of tw::MenuButton match too. Other
    // buttons need the property, which must therefore be set before Qt first asks for the
    // interface.
    if (className != QLatin1String("tw::MenuButton") && !button->property(kMenuProperty).isValid())
        return nullptr;
    return new MenuButtonAccessible(button);
}
} // namespace

void installMenuButtonAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(menuButtonFactory);
        return true;
    }();
    (void)installed;
}

void setAccessibleMenu(QAbstractButton &button, QMenu *menu)
{
    installMenuButtonAccessibility();
    // Stored as QObject * because menu() reads the property back as exactly that type.
    button.setProperty(kMenuProperty, QVariant::fromValue<QObject *>(menu));
}

} // namespace tw
