/*
 * Keeps a column of capsule buttons in step with a presentation and turns each click into a call
 * on the store. setPresentation replaces the buttons only when a different set is offered, then
 * restyles and places them by hand, as there is no layout. sizeHint and arrange use the same
 * button sizes and gap, so both must change together.
 */
#include "ui/NowPlaying/MacAudioButtons.h"

#include "ui/Controls/PlainToolTip.h"
#include "ui/NowPlaying/NowPlayingButtons.h"

namespace tw {
namespace {
constexpr double kSpacing = 12;
} // namespace

MacAudioButtons::MacAudioButtons(ReceiverStore &store, QWidget *parent) : QWidget(parent), store_(store)
{
}

void MacAudioButtons::setPresentation(const MacAudioPresentation &presentation, const QColor &tint, double scale)
{
    // A changed title or subtitle alone keeps the existing widgets, and with them keyboard focus
    // and a press in progress.
    const bool rebuild = !presentation_ || presentation_->actions != presentation.actions ||
                         presentation_->offersSoundSettings != presentation.offersSoundSettings;
    presentation_ = presentation;
    scale_ = scale;
    if (rebuild) {
        // A button may be the one whose click brought this change: it goes after the click.
        for (QWidget *old : buttons_) {
            // Hidden at once, since the old button stays a child until the event loop deletes it
            // and would show among the new ones.
            old->hide();
            old->deleteLater();
        }
        buttons_.clear();
        for (MacAudioPresentation::Action action : presentation.actions) {
            auto *button = new PanelButton(PanelButton::capsule(), this);
            button->setSymbol(MacAudioPresentation::actionSymbol(action));
            button->setLabel(MacAudioPresentation::actionText(action));
            connect(button, &QAbstractButton::clicked, this, [this, action] { performMacAudioAction(store_, action); });
            buttons_.append(button);
        }
        if (presentation.offersSoundSettings) {
            auto *button = new PanelButton(PanelButton::capsule(), this);
            button->setSymbol(kSoundSettingsSymbol);
            button->setLabel(kSoundSettingsText);
            setPlainToolTip(*button, kSoundSettingsHelp);
            connect(button, &QAbstractButton::clicked, this, [this] { openSoundSettings(store_); });
            buttons_.append(button);
        }
        // A child added to a parent that is already visible stays hidden until it is shown.
        for (PanelButton *button : buttons_)
            button->show();
    }
    for (PanelButton *button : buttons_) {
        button->setScale(scale);
        button->setTint(tint);
    }
    arrange();
    updateGeometry();
}

QSize MacAudioButtons::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (PanelButton *button : buttons_) {
        width = std::max(width, button->sizeHint().width());
        height += button->sizeHint().height();
    }
    // The gap is cut to whole pixels before it is multiplied, as in arrange: at scale 1.3 it is
    // int(15.6) = 15. No buttons give a 0 by 0 hint.
    if (buttons_.size() > 1)
        height += int(kSpacing * scale_) * int(buttons_.size() - 1);
    return {width, height};
}

void MacAudioButtons::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void MacAudioButtons::arrange()
{
    int y = 0;
    for (PanelButton *button : buttons_) {
        const QSize size = button->sizeHint();
        button->setGeometry(width() - size.width(), y, size.width(), size.height());
        y += size.height() + int(kSpacing * scale_);
    }
}

} // namespace tw
