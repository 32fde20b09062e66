/*
 * Arranges the tone knobs and lamp buttons in equal columns, with captions, values and dividers
 * painted around them. refresh() takes the model's state, shows or hides the controls and updates
 * them, then calls arrange(). That places the controls that apply and fills blocks_ and dividers_,
 * which paintCanvas() only reads. A resize runs arrange() again on the state already held.
 */
#include "ui/Faceplate/SoundPanel.h"

#include "ui/Controls/CanvasPaint.h"
#include "ui/Controls/KnobControl.h"
#include "ui/Controls/LampButton.h"
#include "ui/Controls/PanelColors.h"
#include "ui/Controls/PanelDivider.h"
#include "ui/StoreWatch.h"

#include <QPainter>

namespace tw {
namespace {
constexpr double kBlocksTop = kSectionTitleHeight + 18.0;
constexpr double kLineHeight = 22.0;
constexpr double kSpacing = 14.0;
constexpr double kDividerWidth = 2.0;
constexpr double kDividerHeight = 110.0;
constexpr double kControlTop = kBlocksTop + kLineHeight + kSpacing;
constexpr double kControlHeight = 116.0;
const TextStyle kCaption{18.0};

// Knobs are placed at kKnobSize while the text below them is placed by kControlHeight, so the two
// must agree.
static_assert(SoundPanelModel::kKnobSize == kControlHeight);
} // namespace

SoundPanel::SoundPanel(ReceiverStore &store, QWidget *parent)
    : CanvasWidget(parent), model_(store), extraBass_(new LampButton(this)), surroundAI_(new LampButton(this))
{
    setObjectName(QStringLiteral("soundPanel"));
    // Three fixed slots: 0 and 1 for the tone pair, 2 for the subwoofer. The knobs are made once
    // and hidden when not needed.
    for (int i = 0; i < 3; ++i) {
        auto *knob = new KnobControl(this);
        knob->setDragTravel(SoundPanelModel::kDragTravel);
        knobs_ << knob;
    }
    extraBass_->setObjectName(QStringLiteral("extraBass"));
    extraBass_->setAccessibleName(QStringLiteral("Extra Bass"));
    surroundAI_->setObjectName(QStringLiteral("surroundAI"));
    surroundAI_->setAccessibleName(QStringLiteral("Surround AI"));
    connect(extraBass_, &QAbstractButton::clicked, this, [this] { model_.pressExtraBass(); });
    connect(surroundAI_, &QAbstractButton::clicked, this, [this] { model_.pressSurroundAI(); });
    watchStore(store, this, [this] { refresh(); });
    refresh();
}

QList<KnobControl *> SoundPanel::knobs() const
{
    QList<KnobControl *> shown;
    // Tests isHidden() because isVisible() is also false for a shown knob whose window is not yet
    // on screen.
    for (KnobControl *knob : knobs_)
        if (!knob->isHidden())
            shown << knob;
    return shown;
}

void SoundPanel::refresh()
{
    SoundPanelState next = model_.state();
    if (built_ && next == state_)
        return;
    built_ = true;
    state_ = std::move(next);
    // One entry per slot of knobs_, in the same order. The tone pair is taken whole: a list of any
    // size but two leaves both its knobs hidden.
    QList<std::optional<ToneKnob>> tones{std::nullopt, std::nullopt, state_.subwoofer};
    if (state_.tone.size() == 2) {
        tones[0] = state_.tone[0];
        tones[1] = state_.tone[1];
    }
    for (qsizetype i = 0; i < knobs_.size(); ++i) {
        KnobControl *knob = knobs_[i];
        const auto &tone = tones[i];
        knob->setVisible(tone.has_value());
        if (!tone)
            continue;
        knob->setObjectName(editControlName(tone->control) + QStringLiteral("Knob"));
        knob->setRange(tone->range);
        knob->setValue(tone->knobValue());
        // While off, the knobs keep their values and are only dimmed.
        knob->setDimmed(!state_.on);
        knob->setAccessibleTexts(tone->label, tone->accessibilityValue(), tone->reading());
        // Copied because tone refers into a local list that is gone by the time the knob is
        // turned.
        const EditControl control = tone->control;
        knob->onChange = [this, control](double v) { return model_.turn(control, v); };
    }
    extraBass_->setVisible(state_.extraBass);
    extraBass_->showState(state_.extraBassLit, state_.on);
    surroundAI_->setVisible(state_.surroundAI);
    surroundAI_->showState(state_.surroundAILit, state_.on);
    // A control that appears or goes changes the column widths without any resize, so the layout
    // is redone here too. The repaint also picks up new value texts.
    arrange();
    update();
}

void SoundPanel::canvasLayoutChanged()
{
    arrange();
}

void SoundPanel::arrange()
{
    // The groups that apply, each with the groove before it (Treble shares Bass's group).
    struct Item {
        QWidget *control;
        QString caption;
        QString value;
        bool divider;
    };
    QList<Item> items;
    // The same size test as in refresh(), so a hidden tone knob never takes a column.
    if (state_.tone.size() == 2) {
        items << Item{knobs_[0], state_.tone[0].label, state_.tone[0].valueText(), false};
        items << Item{knobs_[1], state_.tone[1].label, state_.tone[1].valueText(), true};
    }
    if (state_.subwoofer)
        items << Item{knobs_[2], state_.subwoofer->label, state_.subwoofer->valueText(), true};
    if (state_.extraBass)
        items << Item{extraBass_, QStringLiteral("Extra Bass"), QStringLiteral(" "), true};
    if (state_.surroundAI)
        items << Item{surroundAI_, QStringLiteral("Surround:AI"), QStringLiteral(" "), true};

    blocks_.clear();
    dividers_.clear();
    qsizetype dividerCount = 0;
    for (const Item &item : items)
        dividerCount += item.divider ? 1 : 0;
    // With all five controls there are four dividers: a width of 1000 gives (1000 - 8) / 5 = 198.4
    // each. The empty case avoids dividing by zero.
    const double blockWidth = items.isEmpty() ? 0.0
        : (canvasSize().width() - kDividerWidth * double(dividerCount)) / double(items.size());
    const double blockHeight = kLineHeight + kSpacing + kControlHeight + kSpacing + kLineHeight;
    double x = 0.0;
    for (const Item &item : items) {
        if (item.divider) {
            // A block is 22 + 14 + 116 + 14 + 22 = 188 high, so a divider of 110 starts 39 below
            // its top.
            dividers_ << QRectF(x, kBlocksTop + (blockHeight - kDividerHeight) / 2.0, kDividerWidth, kDividerHeight);
            x += kDividerWidth;
        }
        const QRectF block(x, kBlocksTop, blockWidth, blockHeight);
        blocks_ << Block{block, item.caption, item.value, item.control != extraBass_ && item.control != surroundAI_};
        const double centreX = block.center().x();
        // Knobs and lamps are placed by different calls, so the cast picks the matching one. Both
        // are centred in their column and share one top edge.
        if (auto *knob = qobject_cast<KnobControl *>(item.control)) {
            knob->placeKnob(QPointF(centreX - SoundPanelModel::kKnobSize / 2.0, kControlTop), SoundPanelModel::kKnobSize);
            knob->applyScale(canvasScale());
        } else if (auto *lamp = qobject_cast<LampButton *>(item.control)) {
            lamp->setCanvasRect(QRectF(QPointF(centreX - LampButton::kSize.width() / 2.0, kControlTop), LampButton::kSize));
            lamp->applyScale(canvasScale());
        }
        x += blockWidth;
    }
}

void SoundPanel::paintCanvas(QPainter &painter)
{
    drawSectionTitle(painter, QRectF(0, 0, canvasSize().width(), kSectionTitleHeight), QStringLiteral("Sound"));
    for (const QRectF &divider : dividers_)
        paintVerticalDivider(painter, divider);
    painter.setFont(canvasFont(kCaption, painter.device()));
    painter.setPen(panelLabel());
    for (const Block &block : blocks_) {
        painter.drawText(QRectF(block.rect.left(), block.rect.top(), block.rect.width(), kLineHeight),
                         Qt::AlignHCenter | Qt::AlignTop, block.caption);
        // Repeats the spacing behind blockHeight in arrange(): the value line starts 166 below the
        // block's top and ends at 188, its bottom edge.
        const double valueTop = kControlTop + kControlHeight + kSpacing;
        painter.drawText(QRectF(block.rect.left(), valueTop, block.rect.width(), kLineHeight),
                         Qt::AlignHCenter | Qt::AlignTop, block.value);
    }
}

} // namespace tw
