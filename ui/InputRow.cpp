/*
 * Shows the input model's state as favourite buttons followed by a menu button, and sends choices
 * from either back to the model. The constructor and the store watch call refresh(), which stores
 * the new state, matches the number of buttons to it, relabels them, refills the menu and then
 * calls placeButtons(). A change of canvas layout needs only placeButtons(), since the contents
 * stay the same. The click handlers read state_ when they run, so state_ and favourites_ must keep
 * the same order.
 */
#include "ui/InputRow.h"

#include "ui/FaceplateButton.h"
#include "ui/IconRegistry.h"
#include "ui/PanelColors.h"
#include "ui/StoreWatch.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace tw {
namespace {
constexpr double kPadding = 3.0;
constexpr double kSpacing = 4.0;
constexpr double kMenuMaxWidth = 120.0;
constexpr double kCornerRadius = 8.0;

FaceplateButtonLabel favouriteLabel(const QString &symbol)
{
    FaceplateButtonLabel label;
    label.symbol = symbol;
    label.symbolSize = 26.0;
    label.text = label.litText = TextStyle{17.0};
    return label;
}
} // namespace

void fillChoiceMenu(QMenu &menu, const QList<std::pair<QString, QString>> &labelAndID,
                    const std::optional<QString> &selectedID, const std::function<void(const QString &)> &choose)
{
    // The menu is refilled from scratch, so calling this again doesn't pile up entries.
    menu.clear();
    for (const auto &[label, id] : labelAndID) {
        // Qt takes a single ampersand in an action's text as a mnemonic mark, so "R&B" is passed
        // as "R&&B" to appear as "R&B".
        QAction *action = menu.addAction(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // An empty selectedID equals no id, not even an empty one, so then no entry gets the
        // checkmark.
        if (selectedID == id)
            action->setIcon(IconRegistry::icon(QStringLiteral("checkmark"), panelLabel()));
        // The action outlives this call, so its handler keeps its own copies of the id and of
        // choose.
        const QString chosen = id;
        QObject::connect(action, &QAction::triggered, &menu, [choose, chosen] { choose(chosen); });
    }
}

InputRow::InputRow(ReceiverStore &store, QWidget *parent)
    : CanvasWidget(parent), model_(store), more_(new FaceplateButton(this)), menu_(new QMenu(this))
{
    setObjectName(QStringLiteral("inputRow"));
    more_->setObjectName(QStringLiteral("moreInputs"));
    more_->setAccessibleName(QStringLiteral("More inputs"));
    more_->setMenu(menu_);
    // The menu button starts from the favourites' look, then takes smaller text, tighter padding
    // and a minimum scale, as its title comes from the state and can vary in length.
    FaceplateButtonLabel label = favouriteLabel(QStringLiteral("ellipsis"));
    label.text = label.litText = TextStyle{15.0};
    label.minScale = 0.7;
    label.horizontalPadding = 6.0;
    more_->setLabel(label);
    watchStore(store, this, [this] { refresh(); });
    refresh();
}

void InputRow::refresh()
{
    InputRowState next = model_.state();
    // built_ lets the first call through even when the model's state equals the
    // default-constructed state_; otherwise the row would never be laid out or titled from here.
    if (built_ && next == state_)
        return;
    built_ = true;
    state_ = std::move(next);
    // One button per shown favourite, identified by its label.
    while (favourites_.size() > state_.favourites.size())
        delete favourites_.takeLast();
    while (favourites_.size() < state_.favourites.size()) {
        auto *button = new FaceplateButton(this);
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            // The button's present position picks the favourite, because refresh() reuses buttons
            // for other inputs.
            const qsizetype i = favourites_.indexOf(button);
            if (i >= 0 && i < state_.favourites.size())
                model_.chooseInput(state_.favourites[i].id);
        });
        favourites_ << button;
        button->show();
    }
    for (qsizetype i = 0; i < favourites_.size(); ++i) {
        const InputChoice &choice = state_.favourites[i];
        FaceplateButton *button = favourites_[i];
        button->setObjectName(QStringLiteral("input:") + choice.label);
        button->setLabel(favouriteLabel(choice.symbol));
        button->setPlainText(choice.label);
        button->setAccessibleName(choice.label);
        // Qt shows a tooltip that looks like HTML as rich text; escaping keeps markup characters
        // in a name from being interpreted.
        button->setToolTip(choice.tooltip.toHtmlEscaped());
        button->setLit(choice.selected);
    }
    more_->setPlainText(state_.menuTitle);
    more_->setLit(state_.menuLit);
    QList<std::pair<QString, QString>> items;
    std::optional<QString> selected;
    for (const InputChoice &item : state_.menuItems) {
        items << std::pair{item.label, item.id};
        // If several items were marked selected, the last one would win.
        if (item.selected)
            selected = item.id;
    }
    fillChoiceMenu(*menu_, items, selected, [this](const QString &id) { model_.chooseInput(id); });
    // The number of buttons may have changed, which changes every width.
    placeButtons();
    update();
}

void InputRow::canvasLayoutChanged()
{
    placeButtons();
}

void InputRow::placeButtons()
{
    const QRectF inner = QRectF(QPointF(0, 0), canvasSize()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const qsizetype count = favourites_.size() + 1;
    const double available = inner.width() - kSpacing * double(count - 1);
    // The menu button gets an equal share up to 120, and the favourites split the rest. With four
    // favourites and an inner width of 800, available is 800 - 16 = 784 and the share 156.8, so
    // the menu takes 120 and each favourite 166. At an inner width of 600 all five get 116.8.
    const double menuWidth = std::min(kMenuMaxWidth, available / double(count));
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

void InputRow::paintCanvas(QPainter &painter)
{
    QPainterPath background;
    background.addRoundedRect(QRectF(QPointF(0, 0), canvasSize()), kCornerRadius, kCornerRadius);
    painter.fillPath(background, QColor::fromRgbF(0, 0, 0, 0.55f));
}

} // namespace tw
