/*
 * Makes a combo box read by a fixed title while its chosen item is reported separately.
 * setPickerTitle() installs the factory once, marks the picker with a property, names it and
 * connects the updates that follow each new choice. The factory accepts only marked pickers, so
 * the others keep Qt's own interface.
 */
#include "ui/Controls/NamedComboAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QItemSelectionModel>

namespace tw {
namespace {

constexpr char kTitledProperty[] = "twPickerTitle";

class NamedComboAccessible : public QAccessibleWidget {
public:
    explicit NamedComboAccessible(QComboBox *picker) : QAccessibleWidget(picker, QAccessible::ComboBox) {}

    QComboBox *picker() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return picker()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        // The list's visibility is the single source for both flags, so exactly one of expanded
        // and collapsed is set.
        s.expanded = picker()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }

    // The list of items, as Qt's own picker offers it.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(picker()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Compares the objects behind the interfaces, so the view is recognised whichever
        // interface instance is passed in.
        return child && child->object() == picker()->view() ? 0 : -1;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == showMenuAction() || name == pressAction())
            picker()->showPopup();
    }
};

QAccessibleInterface *namedComboFactory(const QString &, QObject *object)
{
    // The cast also accepts subclasses of QComboBox, which is why the class name is ignored. An
    // unset property reads as false.
    auto *picker = qobject_cast<QComboBox *>(object);
    if (!picker || !picker->property(kTitledProperty).toBool())
        return nullptr;
    return new NamedComboAccessible(picker);
}
} // namespace

void setPickerTitle(QComboBox &picker, const QString &title)
{
    static const bool installed = [] {
        QAccessible::installFactory(namedComboFactory);
        return true;
    }();
    (void)installed;
    // The mark goes before the name: setting a name can make Qt create the interface, and Qt keeps
    // the one it made first.
    picker.setProperty(kTitledProperty, true);
    picker.setAccessibleName(title);
    // Named by its title, the picker still says what is chosen: as its description (which the
    // desktop's screen readers receive, unlike a value text) and as the selected item of its list.
    const auto showChosen = [p = &picker] {
        p->setAccessibleDescription(p->currentText());
        // Column and root index are the picker's own, so the entry found is the one it displays.
        // With nothing chosen the current index is -1, the model index is invalid, and the
        // selection is cleared below instead of staying on the old item.
        const QModelIndex chosen = p->model()->index(p->currentIndex(), p->modelColumn(), p->rootModelIndex());
        if (chosen.isValid())
            p->view()->selectionModel()->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect);
        else
            p->view()->selectionModel()->clearSelection();
    };
    // Both signals are needed: the index can move between items with equal text, and the text can
    // change while the index stays. The picker is also the context object, so the connections end
    // with it and the captured pointer cannot outlive it.
    QObject::connect(&picker, &QComboBox::currentIndexChanged, &picker, showChosen);
    QObject::connect(&picker, &QComboBox::currentTextChanged, &picker, showChosen);
    // The signals report only later changes, so the present choice is published here.
    showChosen();
}

} // namespace tw
