/*
 * Shows favourite programs as buttons beside a menu button, over a painted strip. The constructor
 * and the store watch both run refresh, which takes a fresh state from the model, fits the number
 * of buttons to it, relabels them and refills the menu. placeButtons then lays them out in canvas
 * units, and runs again when the canvas layout changes. Clicks and menu picks go to the model's
 * chooseProgram; the lit look is set only in refresh, from the state.
 */
#include "ui/SoundModeRow.h"

#include "ui/CanvasPaint.h"
#include "ui/FaceplateButton.h"
#include "ui/InputRow.h"
#include "ui/StoreWatch.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace tw {
namespace {
// The header's kCanvasHeight sums the same title, spacing and strip, so a change to the 22 needs
// the same change there to keep the strip's height.
constexpr double kStripTop = kSectionTitleHeight + 22.0;
constexpr double kPadding = 3.0;
constexpr double kSpacing = 4.0;
constexpr double kMenuMaxWidth = 150.0;
constexpr double kCornerRadius = 8.0;
} // namespace

SoundModeRow::SoundModeRow(ReceiverStore &store, QWidget *parent)
    : CanvasWidget(parent), model_(store), more_(new FaceplateButton(this)), menu_(new QMenu(this))
{
    setObjectName(QStringLiteral("soundModeRow"));
    more_->setObjectName(QStringLiteral("allSoundPrograms"));
    more_->setAccessibleName(QStringLiteral("All sound programs"));
    more_->setMenu(menu_);
    FaceplateButtonLabel label;
    label.text = label.litText = TextStyle{16.0};
    label.maxLines = 2;
    label.minScale = 0.7;
    label.horizontalPadding = 6.0;
    more_->setLabel(label);
    watchStore(store, this, [this] { refresh(); });
    refresh();
}

void SoundModeRow::refresh()
{
    SoundModeRowState next = model_.state();
    // built_ lets the first call through even if the first state equals a default one; otherwise
    // the menu button would get no title or place. Later calls with an equal state leave buttons
    // and menu alone.
    if (built_ && next == state_)
        return;
    built_ = true;
    state_ = std::move(next);
    // Buttons are reused by position: going from four favourites to two deletes the last two and
    // relabels the rest.
    while (favourites_.size() > state_.favourites.size())
        delete favourites_.takeLast();
    while (favourites_.size() < state_.favourites.size()) {
        auto *button = new FaceplateButton(this);
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            // The position is looked up at click time and the id read from the current state,
            // because a reused button may stand for another program than when it was made.
            const qsizetype i = favourites_.indexOf(button);
            if (i >= 0 && i < state_.favourites.size())
                model_.chooseProgram(state_.favourites[i].id);
        });
        favourites_ << button;
        // A child added to a parent that is already visible stays hidden until it is shown.
        button->show();
    }
    for (qsizetype i = 0; i < favourites_.size(); ++i) {
        const InputChoice &choice = state_.favourites[i];
        FaceplateButtonLabel label;
        label.text = TextStyle{18.0, QFont::Normal};
        label.litText = TextStyle{18.0, QFont::DemiBold};
        label.minScale = 0.7;
        favourites_[i]->setObjectName(QStringLiteral("program:") + choice.id);
        favourites_[i]->setLabel(label);
        favourites_[i]->setPlainText(choice.label);
        favourites_[i]->setAccessibleName(choice.label);
        favourites_[i]->setLit(choice.selected);
    }
    more_->setPlainText(state_.menuTitle);
    more_->setLit(state_.menuLit);
    QList<std::pair<QString, QString>> items;
    // Stays empty when no item is selected, so the menu is filled without a current choice.
    std::optional<QString> selected;
    for (const InputChoice &item : state_.menuItems) {
        items << std::pair{item.label, item.id};
        if (item.selected)
            selected = item.id;
    }
    fillChoiceMenu(*menu_, items, selected, [this](const QString &id) { model_.chooseProgram(id); });
    placeButtons();
    update();
}

void SoundModeRow::canvasLayoutChanged()
{
    placeButtons();
}

void SoundModeRow::placeButtons()
{
    const QRectF inner = QRectF(0, kStripTop, canvasSize().width(), kCanvasHeight - kStripTop)
                             .adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // The menu button takes an equal share of the width, capped at kMenuMaxWidth, and the
    // favourites split the rest. With a canvas 626 wide and two favourites, inner is 620 and
    // available 612; the share of 204 is capped to 150, and each favourite gets 231. The check for
    // no favourites avoids a division by zero.
    const qsizetype count = favourites_.size() + 1;
    const double available = inner.width() - kSpacing * double(count - 1);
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

void SoundModeRow::paintCanvas(QPainter &painter)
{
    drawSectionTitle(painter, QRectF(0, 0, canvasSize().width(), kSectionTitleHeight), QStringLiteral("Sound Mode"));
    QPainterPath strip;
    strip.addRoundedRect(QRectF(0, kStripTop, canvasSize().width(), kCanvasHeight - kStripTop), kCornerRadius,
                         kCornerRadius);
    painter.fillPath(strip, QColor::fromRgbF(0, 0, 0, 0.55f));
}

} // namespace tw
