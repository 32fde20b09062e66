/*
 * Lays out the playing track, its buttons and the store's status in one row of fixed height. Each
 * store signal leads to refresh(), which takes a new state from nowPlayingBarState(), applies
 * visibility and content, and finally calls shareTextRoom(). That last step measures the visible
 * items and limits the three texts, so it runs again on each resize. Clicks on the heart only
 * start a coroutine on the store; the bar redraws when the store signals.
 */
#include "ui/SpotifyBrowser/SpotifyNowPlayingBar.h"

#include "platform/Detached.h"
#include "spotify/SpotifyStore.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PanelColors.h"
#include "ui/Controls/PanelText.h"
#include "ui/SpotifyBrowser/SpotifyBusyIndicator.h"
#include "ui/SpotifyBrowser/SpotifyNowPlayingBarModel.h"
#include "ui/SpotifyBrowser/SpotifyPlainButton.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tw {

namespace {
constexpr double kTextSize = 13;
constexpr int kSymbolSize = 14;
constexpr int kStatusLines = 2;
constexpr int kPaddingX = 22;
constexpr int kPaddingY = 10;
constexpr int kSpacing = 12;
constexpr int kMinimumGap = 12;
} // namespace

SpotifyNowPlayingBar::SpotifyNowPlayingBar(SpotifyStore &store, NewPlaylistCallback onNewPlaylist, QWidget *parent)
    : QWidget(parent),
      store_(store),
      note_(new QLabel(this)),
      name_(new PanelText(kTextSize, QFont::Medium, Qt::AlignLeft, this)),
      artists_(new PanelText(kTextSize, QFont::Normal, Qt::AlignLeft, this)),
      liked_(new SpotifyPlainButton({}, this)),
      add_(makeAddToPlaylistMenuButton(
          store, [this] { return store_.nowPlaying(); }, std::move(onNewPlaylist), this)),
      busy_(new SpotifyBusyIndicator(tr("Working"), panelAmber(), this)),
      status_(new PanelText(kTextSize, QFont::Normal, Qt::AlignRight, this))
{
    note_->setPixmap(IconRegistry::pixmap(QStringLiteral("music.note"), kSymbolSize, panelAmber(), devicePixelRatioF()));
    name_->setTint(panelLabel());
    artists_->setTint(panelLabelSecondary());
    status_->setTint(panelAmberLit());
    status_->setMaxLines(kStatusLines);
    // A fixed height for the status keeps a two-line message from making the bar grow: it stays at
    // 26 + 2 * 10 = 46.
    status_->setFixedHeight(kRowHeight);
    for (PanelText *text : {name_, artists_, status_})
        text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
    row->setSpacing(kSpacing);
    row->addWidget(note_);
    row->addWidget(name_);
    row->addWidget(artists_);
    row->addWidget(liked_);
    row->addWidget(add_);
    // Takes up the spare width, which pushes the busy indicator and the status to the trailing
    // end, and never shrinks below 12.
    row->addSpacerItem(new QSpacerItem(kMinimumGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(busy_);
    row->addWidget(status_);
    setFixedHeight(kRowHeight + 2 * kPaddingY);

    // The heart sends what the store holds; it changes when the store has the answer.
    connect(liked_, &QAbstractButton::clicked, this,
            [this] { spawnDetached(store_.toggleNowPlayingSaved(), QStringLiteral("liked toggle")); });
    for (auto signal : {&SpotifyStore::nowPlayingChanged, &SpotifyStore::nowPlayingSavedChanged,
                        &SpotifyStore::busyChanged, &SpotifyStore::messageChanged})
        connect(&store_, signal, this, &SpotifyNowPlayingBar::refresh);
    refresh();
}

void SpotifyNowPlayingBar::refresh()
{
    const NowPlayingBarState state = nowPlayingBarState(store_);
    const bool playing = state.track.has_value();
    // The heart is left out of this group because it also needs a known saved state.
    for (QWidget *part : std::initializer_list<QWidget *>{note_, name_, artists_, add_})
        part->setVisible(playing);
    name_->setText(state.name);
    artists_->setText(state.artists);
    liked_->setVisible(playing && state.liked);
    // With the saved state unknown, the heart keeps its previous look, which does not show as the
    // button is hidden.
    if (state.liked) {
        liked_->setSymbol(state.liked->symbol);
        liked_->setTint(state.liked->colour);
        liked_->setToolTip(state.liked->label);
        liked_->setAccessibleName(state.liked->label);
    }
    busy_->setVisible(state.busy);
    status_->setVisible(state.message.has_value());
    status_->setText(state.message.value_or(QString()));
    // Has to come last: it depends on the visibility and texts set above.
    shareTextRoom();
}

void SpotifyNowPlayingBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    shareTextRoom();
}

// Subtracts padding, gaps and the widths of the other visible items from the bar's width, then
// splits the rest among the texts. Example: at 600 wide, 600 - 44 - 12 = 544; with note, name,
// artists, menu button and status showing, six items count and take 5 * 12 = 60; a note of 14 and
// a button of 20 leave 450 for the texts.
void SpotifyNowPlayingBar::shareTextRoom()
{
    QList<PanelText *> texts;
    int room = width() - 2 * kPaddingX - kMinimumGap;
    int items = 1; // the flexible space
    for (QWidget *item : std::initializer_list<QWidget *>{note_, name_, artists_, liked_, add_, busy_, status_}) {
        // isHidden() and not !isVisible(), because children count as invisible until the bar
        // itself is shown, and the first refresh() runs in the constructor.
        if (item->isHidden())
            continue;
        ++items;
        if (auto *text = qobject_cast<PanelText *>(item))
            texts.append(text);
        else
            room -= item->sizeHint().width();
    }
    room -= kSpacing * (items - 1);
    QList<int> natural;
    for (PanelText *text : texts)
        natural.append(text->sizeHint().width());
    const QList<int> widths = fairTextWidths(natural, room);
    // Set as a maximum, so a text can still be narrower than its share. The widths come back in
    // the order of the texts.
    for (qsizetype i = 0; i < texts.size(); ++i)
        texts[i]->setMaximumWidth(widths[i]);
}

} // namespace tw
