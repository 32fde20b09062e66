/*
 * Shows the Mac audio state as a title, a subtitle and a line of buttons, and hides itself when
 * there is nothing to present. refresh makes a new presentation from the store and compares it
 * with the one shown: equal ones end the work early, and the buttons are rebuilt only when the
 * choices on offer differ. Clicks act on the store, and the row changes only through refresh.
 */
#include "ui/Tray/MacAudioMenuRow.h"

#include "ui/Controls/ElidedLabel.h"
#include "ui/Controls/HardwareButton.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PanelColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tw {
namespace {
QLabel *textLabel(const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}
} // namespace

MacAudioMenuRow::MacAudioMenuRow(ReceiverStore &store, QWidget *parent)
    : QWidget(parent),
      store_(store),
      symbol_(new QLabel(this)),
      title_(new ElidedLabel(this)),
      subtitle_(textLabel(panelLabelSecondary(), this)),
      buttonRow_(new QHBoxLayout)
{
    setObjectName(QStringLiteral("macAudioRow"));
    title_->setObjectName(QStringLiteral("macAudioTitle"));
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, panelLabel());
    title_->setPalette(titlePalette);
    subtitle_->setObjectName(QStringLiteral("macAudioSubtitle"));
    symbol_->setPixmap(IconRegistry::pixmap(QStringLiteral("airplay.audio"), 16, panelLabel()));
    QFont caption = subtitle_->font();
    // Relative to the inherited font, so the subtitle follows it: 10 points become 8.5.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    subtitle_->setFont(caption);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(symbol_);
    titleRow->addWidget(title_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(titleRow);
    layout->addWidget(subtitle_);
    layout->addLayout(buttonRow_);
    // The stretch stays last and keeps the buttons to the left, since each is inserted ahead of
    // it.
    buttonRow_->addStretch(1);
    watchMacAudio(store, this, [this] { refresh(); }, true);
    refresh();
}

void MacAudioMenuRow::refresh()
{
    auto next = MacAudioPresentation::make(store_);
    // Two absent presentations are equal as well. In that case the early return also requires the
    // row to be hidden already; otherwise the code goes on to hide it.
    if (next == presentation_ && (presentation_ || isHidden()))
        return;
    // Has to be worked out before the move below replaces the old presentation. When only the
    // title or subtitle differs the buttons stay, so one in use is not swapped out.
    const bool rebuild = !presentation_ || !next || presentation_->actions != next->actions ||
                         presentation_->offersSoundSettings != next->offersSoundSettings;
    presentation_ = std::move(next);
    setVisible(presentation_.has_value());
    // The old texts and buttons remain in the hidden row. When a presentation comes back, the
    // empty presentation_ forces a rebuild.
    if (!presentation_)
        return;
    title_->setText(presentation_->title);
    title_->setAccessibleName(presentation_->title);
    subtitle_->setText(presentation_->subtitle);
    subtitle_->setAccessibleName(presentation_->subtitle);
    if (!rebuild)
        return;
    // A button may be the one whose click brought this change: it goes after the click.
    for (QWidget *old : buttons_) {
        old->hide();
        old->deleteLater();
    }
    // Must come before the adding, because the list's size is the insertion index: new buttons go
    // in at 0, 1 and so on. Old ones not yet deleted end up behind them, hidden.
    buttons_.clear();
    auto add = [this](const QString &text, const std::function<void()> &act) {
        auto *button = new HardwareButton(text, this);
        button->setFixedHeight(30);
        // The connection keeps its own copy of act, so the temporary passed to add may end with
        // the call.
        connect(button, &QAbstractButton::clicked, this, act);
        buttonRow_->insertWidget(int(buttons_.size()), button);
        buttons_.append(button);
    };
    for (MacAudioPresentation::Action action : presentation_->actions)
        add(MacAudioPresentation::actionText(action), [this, action] { performMacAudioAction(store_, action); });
    // Added after the actions, so this button comes last in the line.
    if (presentation_->offersSoundSettings)
        add(kSoundSettingsText, [this] { openSoundSettings(store_); });
}

} // namespace tw
