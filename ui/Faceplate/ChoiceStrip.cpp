/*
 * Keeps a row of favourite buttons and one menu button in step with the choices it is given, over
 * a dark rounded background. setChoices brings the number of buttons to that of the favourites,
 * fills them in by position, rebuilds the menu and places the row again. A click on a favourite or
 * a menu item ends in choose, which passes the id to onChoose; the lit state and the checkmark
 * wait for the next setChoices. Since a button finds its id by its position, favourites_ and
 * choices_ must keep the same order.
 */
#include "ui/Faceplate/ChoiceStrip.h"

#include "ui/Controls/ButtonText.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PanelColors.h"
#include "ui/Controls/PixelLayer.h"
#include "ui/Controls/PlainToolTip.h"
#include "ui/Controls/WindowWideMenu.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace tw {
namespace {
constexpr double kPadding = 3.0;
constexpr double kSpacing = 4.0;
constexpr double kCornerRadius = 8.0;
} // namespace

ChoiceStrip::ChoiceStrip(Look look, QWidget *parent)
    : CanvasWidget(parent), look_(std::move(look)), more_(new MenuButton(this)), menu_(new QMenu(this))
{
    more_->setAccessibleName(look_.menuName);
    more_->setLabel(look_.menuLabel);
    more_->setMenu(menu_);
    // However long a name, the menu stays within the window; long names end in "…".
    keepMenuWithinWindow(*menu_, *this);
}

void ChoiceStrip::choose(const QString &id)
{
    if (onChoose)
        onChoose(id);
}

void ChoiceStrip::setChoices(const QList<InputChoice> &favourites, const QList<InputChoice> &menuItems,
                             const QString &menuTitle, bool menuLit, const QString &menuDescription)
{
    choices_ = favourites;
    // Surplus buttons go from the end: with 4 buttons and 3 favourites the last one leaves, and
    // the first three stay and are filled in anew below.
    while (favourites_.size() > favourites.size()) {
        // Later: the button going away may be the one whose click brought this change.
        FaceplateButton *gone = favourites_.takeLast();
        // Hidden at once, because deleteLater leaves the widget in place until control is back in
        // the event loop.
        gone->hide();
        gone->deleteLater();
    }
    while (favourites_.size() < favourites.size()) {
        auto *button = new FaceplateButton(this);
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            // The position is looked up at the click, not stored, as the list may have changed
            // since; a button already taken out gives -1 and chooses nothing.
            const qsizetype i = favourites_.indexOf(button);
            // A copy: choosing changes the store, whose news replaces choices_ meanwhile.
            if (i >= 0 && i < choices_.size())
                choose(QString(choices_[i].id));
        });
        favourites_ << button;
        // A child created while its parent is already visible stays hidden until it is shown
        // explicitly.
        button->show();
    }
    for (qsizetype i = 0; i < favourites_.size(); ++i) {
        const InputChoice &choice = favourites[i];
        FaceplateButton *button = favourites_[i];
        button->setObjectName(look_.objectPrefix + choice.id);
        button->setLabel(look_.favouriteLabel(choice));
        button->setPlainText(choice.label);
        button->setAccessibleName(choice.label);
        setPlainToolTip(*button, choice.tooltip);
        button->setLit(choice.selected);
    }
    more_->setPlainText(menuTitle);
    more_->setLit(menuLit);
    more_->setAccessibleDescription(menuDescription);

    // The menu: every choice as plain text, a checkmark on the current one.
    menu_->clear();
    for (const InputChoice &item : menuItems) {
        QAction *action = menu_->addAction(mnemonicFree(item.label));
        if (item.selected)
            // In the platform menu's own text colour, not the faceplate's.
            action->setIcon(IconRegistry::icon(QStringLiteral("checkmark"), menu_->palette().color(QPalette::WindowText)));
        // The handler keeps its own copy of the id, because menuItems need not outlive this call.
        const QString id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { choose(id); });
    }
    placeButtons();
    update();
}

void ChoiceStrip::canvasLayoutChanged()
{
    placeButtons();
}

void ChoiceStrip::placeButtons()
{
    // The favourites share the width the menu button (at most menuMaxWidth) leaves.
    const QRectF inner = QRectF(QPointF(0, 0), canvasSize()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // For a canvas 700 wide with 4 favourites and a menuMaxWidth of 120: inner is 694, less 4 gaps
    // of 4 leaves 678; a fifth of that is 135.6, so the menu button gets 120 and each favourite
    // (678 - 120) / 4 = 139.5.
    const qsizetype count = favourites_.size() + 1;
    const double available = inner.width() - kSpacing * double(count - 1);
    const double menuWidth = std::min(look_.menuMaxWidth, available / double(count));
    const double buttonWidth = favourites_.isEmpty() ? 0.0 : (available - menuWidth) / double(favourites_.size());
    double x = inner.left();
    for (FaceplateButton *button : favourites_) {
        button->setCanvasRect(QRectF(x, inner.top(), buttonWidth, inner.height()));
        button->applyScale(canvasScale());
        x += buttonWidth + kSpacing;
    }
    more_->setCanvasRect(QRectF(x, inner.top(), menuWidth, inner.height()));
    more_->applyScale(canvasScale());
}

void ChoiceStrip::paintCanvas(QPainter &painter)
{
    const QRectF rect(QPointF(0, 0), canvasSize());
    drawKept(painter, rect, QStringLiteral("choiceStrip|%1x%2").arg(rect.width()).arg(rect.height()), [&](QPainter &p) {
        QPainterPath background;
        background.addRoundedRect(rect, kCornerRadius, kCornerRadius);
        p.fillPath(background, QColor::fromRgbF(0, 0, 0, 0.55f));
    });
}

} // namespace tw
