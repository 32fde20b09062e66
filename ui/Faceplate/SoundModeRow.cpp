/*
 * Shows the sound-program strip under a painted title. Unlike the input row, the widget contains a
 * ChoiceStrip instead of being one, which leaves room for the title above it. Choices go to the
 * model, and store changes come back through refresh(), which passes new states to the strip.
 */
#include "ui/Faceplate/SoundModeRow.h"

#include "ui/Controls/CanvasPaint.h"
#include "ui/Faceplate/ChoiceStrip.h"
#include "ui/StoreWatch.h"

#include <QPainter>

namespace tw {
namespace {
constexpr double kStripTop = kSectionTitleHeight + 22.0;

ChoiceStrip::Look programLook()
{
    ChoiceStrip::Look look;
    look.menuMaxWidth = 150.0;
    look.menuName = QStringLiteral("All sound programs");
    look.objectPrefix = QStringLiteral("program:");
    look.menuLabel.text = look.menuLabel.litText = TextStyle{16.0};
    look.menuLabel.maxLines = 2;
    look.menuLabel.minScale = 0.7;
    look.menuLabel.horizontalPadding = 6.0;
    look.favouriteLabel = [](const InputChoice &) {
        FaceplateButtonLabel label;
        label.text = TextStyle{18.0, QFont::Normal};
        // The active program stands out by weight as well, at the same size as the others.
        label.litText = TextStyle{18.0, QFont::DemiBold};
        label.minScale = 0.7;
        return label;
    };
    return look;
}
} // namespace

SoundModeRow::SoundModeRow(ReceiverStore &store, QWidget *parent)
    : CanvasWidget(parent), model_(store), strip_(new ChoiceStrip(programLook(), this))
{
    setObjectName(QStringLiteral("soundModeRow"));
    strip_->moreButton().setObjectName(QStringLiteral("allSoundPrograms"));
    strip_->onChoose = [this](const QString &id) { model_.chooseProgram(id); };
    watchStore(store, this, [this] { refresh(); });
    refresh();
}

void SoundModeRow::refresh()
{
    SoundModeRowState next = model_.state();
    // The first call always fills the strip; later, equal states leave it untouched.
    if (built_ && next == state_)
        return;
    built_ = true;
    state_ = std::move(next);
    strip_->setChoices(state_.favourites, state_.menuItems, state_.menuTitle, state_.menuLit,
                       state_.menuDescription);
}

void SoundModeRow::canvasLayoutChanged()
{
    // The height is fixed, not taken from the widget: with a title height of 16 it is 118 - 38 =
    // 80.
    strip_->setCanvasRect(QRectF(0, kStripTop, canvasSize().width(), kCanvasHeight - kStripTop));
}

void SoundModeRow::paintCanvas(QPainter &painter)
{
    drawSectionTitle(painter, QRectF(0, 0, canvasSize().width(), kSectionTitleHeight), QStringLiteral("Sound Mode"));
}

} // namespace tw
