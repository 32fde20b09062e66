/*
 * Shows the store's current track list and follows it. The constructor builds the fixed widgets
 * once; refresh, run at the end of construction and on two store signals, fills them again and has
 * refreshRows match row widgets to songs by position, so a row can outlive the song it shows.
 * Clicks go the other way, as detached store tasks, and the list on screen changes only when a
 * signal leads back to refresh.
 */
#include "ui/SpotifyBrowser/SpotifyTrackListView.h"

#include "platform/Detached.h"
#include "spotify/SpotifyStore.h"
#include "ui/NowPlaying/NowPlayingButtons.h"
#include "ui/SpotifyBrowser/BrowserAccent.h"
#include "ui/SpotifyBrowser/SpotifyBusyIndicator.h"
#include "ui/SpotifyBrowser/SpotifyDisplay.h"
#include "ui/SpotifyBrowser/SpotifyPlainButton.h"
#include "ui/SpotifyBrowser/SpotifyTrackListHeader.h"
#include "ui/SpotifyBrowser/SpotifyTrackListModel.h"
#include "ui/SpotifyBrowser/SpotifyTrackRow.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tw {

namespace {
// The thin rule under the header.
class AccentRule : public QWidget {
public:
    explicit AccentRule(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), browserAccent(0.18)); }
};

} // namespace

SpotifyTrackListView::SpotifyTrackListView(SpotifyStore &store, NewPlaylistCallback onNewPlaylist, QWidget *parent)
    : QWidget(parent), store_(store), onNewPlaylist_(std::move(onNewPlaylist))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    outer->addWidget(content_);
    auto *stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    header_ = new SpotifyTrackListHeader(content_);
    // The header passes no position, whereas each row passes its own index to the same store call.
    connect(&header_->playButton(), &QAbstractButton::clicked, this,
            [this] { spawnDetached(store_.playTrackList(std::nullopt), QStringLiteral("play track list")); });
    stack->addWidget(header_);
    auto *rule = new QHBoxLayout;
    rule->setContentsMargins(16, 0, 16, 0);
    rule->addWidget(new AccentRule(content_));
    stack->addLayout(rule);

    message_ = new QLabel(content_);
    // Markup in a message is shown as typed instead of being interpreted.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setContentsMargins(16, 16, 16, 16);
    QFont messageFont = message_->font();
    messageFont.setPixelSize(14);
    message_->setFont(messageFont);
    QPalette messagePalette = message_->palette();
    messagePalette.setColor(QPalette::WindowText, browserAccent(0.85));
    message_->setPalette(messagePalette);
    stack->addWidget(message_);

    scroll_ = new QScrollArea(content_);
    makeDisplayScrollArea(*scroll_);
    auto *column = new QWidget(scroll_);
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(10, 6, 10, 6);
    column_->setSpacing(0);
    busy_ = new SpotifyBusyIndicator(tr("Loading"), browserAccent(), column);
    SpotifyPlainButton::Look moreLook;
    moreLook.weight = QFont::Medium;
    more_ = new SpotifyPlainButton(moreLook, column);
    more_->setLabel(tr("More"));
    more_->setTint(browserAccent());
    connect(more_, &QAbstractButton::clicked, this,
            [this] { spawnDetached(store_.loadTracks(false), QStringLiteral("more tracks")); });
    // Both footers stay in the column for good and are only shown or hidden. Rows are inserted at
    // their own index, ahead of them: with 3 rows present the next goes in at index 3, just before
    // the busy indicator's holder.
    for (QWidget *footer : {static_cast<QWidget *>(busy_), static_cast<QWidget *>(more_)}) {
        auto *holder = new QHBoxLayout;
        holder->setContentsMargins(12, 12, 12, 12);
        holder->addWidget(footer);
        holder->addStretch(1);
        column_->addLayout(holder);
    }
    // Takes the spare height, so a short list stays at the top of the pane.
    column_->addStretch(1);
    scroll_->setWidget(column);
    stack->addWidget(scroll_, 1);

    connect(&store_, &SpotifyStore::trackListChanged, this, &SpotifyTrackListView::refresh);
    connect(&store_, &SpotifyStore::playlistsChanged, this, &SpotifyTrackListView::refresh);
    // The signals report later changes only; a list already in the store is drawn by this call.
    refresh();
}

void SpotifyTrackListView::refresh()
{
    const std::optional<SpotifyStoreTrackList> &list = store_.trackList();
    // Only the inner widget is hidden. The view itself keeps its visibility and its place in the
    // parent's layout.
    content_->setVisible(list.has_value());
    if (!list) {
        // Forgetting the section makes the next list start at the top, even when it is the same
        // section as before. The rows keep their old songs while hidden.
        shownSection_.reset();
        return;
    }
    header_->setHeader(trackListHeader(*list, store_.playlists()));
    message_->setText(list->message.value_or(QString()));
    message_->setAccessibleDescription(message_->text());
    message_->setVisible(list->message.has_value());
    refreshRows();
    const TrackListFooter footer = trackListFooter(*list);
    busy_->setVisible(footer == TrackListFooter::progress);
    more_->setVisible(footer == TrackListFooter::more);
    // Comparing sections, not just reacting to a change, keeps the scroll position when a page
    // arrives or a song is removed from the list being read.
    if (shownSection_ != list->section) {
        shownSection_ = list->section;
        scroll_->verticalScrollBar()->setValue(0);
    }
}

void SpotifyTrackListView::refreshRows()
{
    // The list is dereferenced unchecked, so this may run only after refresh has found one.
    const SpotifyStoreTrackList &list = *store_.trackList();
    // Surplus rows go from the end, so the remaining ones keep their positions: 50 rows for 20
    // songs lose the last 30. Each is hidden at once because deleteLater leaves it alive until
    // control returns to the event loop.
    while (rows_.size() > list.tracks.size()) {
        // Later: the row going away may be the one whose menu brought this change.
        SpotifyTrackRow *gone = rows_.takeLast();
        gone->hide();
        gone->deleteLater();
    }
    const std::optional<SpotifyPlaylist> removableFrom = trackListRemovableFrom(store_, list);
    for (qsizetype i = 0; i < list.tracks.size(); ++i) {
        // Equality is enough, since each new row is appended before i moves on. With 20 rows and
        // 22 songs, indexes 0 to 19 are refilled and 20 and 21 are created.
        if (i == rows_.size()) {
            auto *row = new SpotifyTrackRow(store_, false, onNewPlaylist_, column_->parentWidget());
            // Rows are keyed by position: this one always plays position i.
            row->setPlay([this, i] { spawnDetached(store_.playTrackList(i), QStringLiteral("play track")); });
            column_->insertWidget(int(i), row);
            // A child created under a parent that is already visible starts hidden.
            row->show();
            rows_.append(row);
        }
        // Existing and new rows both pass here. The number shown counts from one while the play
        // position counts from zero, so the row that plays position 0 reads "1".
        rows_[i]->setRow(list.tracks[i], int(i + 1), removableFrom);
    }
}

} // namespace tw
