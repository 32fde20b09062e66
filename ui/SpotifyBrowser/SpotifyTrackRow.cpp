/*
 * Joins the play button and the ellipsis menu into one row that can be handed another song. setRow
 * stores the song, its number and the removal playlist, updates what depends on these alone, then
 * calls refresh for what also depends on playback; store signals call refresh directly. The click
 * and removal handlers read the members when they fire, so they act on the song shown at that
 * moment.
 */
#include "ui/SpotifyBrowser/SpotifyTrackRow.h"

#include "platform/Detached.h"
#include "spotify/SpotifyStore.h"
#include "ui/SpotifyBrowser/BrowserAccent.h"
#include "ui/SpotifyBrowser/SpotifyArtworkTile.h"
#include "ui/SpotifyBrowser/SpotifyPlainButton.h"
#include "ui/SpotifyBrowser/SpotifyTrackListModel.h"
#include "ui/SpotifyBrowser/SpotifyTrackPlayButton.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

namespace tw {

namespace {
constexpr int kPadding = 6;
constexpr int kSpacing = 12;
constexpr double kRadius = 6;

SpotifyPlainButton::Look moreLook()
{
    SpotifyPlainButton::Look look;
    look.symbolSize = 16;
    look.padding = 4;
    look.height = 24;
    return look;
}
} // namespace

SpotifyTrackRow::SpotifyTrackRow(SpotifyStore &store, bool showsArt, NewPlaylistCallback onNewPlaylist, QWidget *parent)
    : QWidget(parent),
      store_(store),
      onNewPlaylist_(std::move(onNewPlaylist)),
      mainButton_(new SpotifyTrackPlayButton(showsArt, this)),
      more_(new SpotifyPlainButton(moreLook(), this)),
      menu_(new QMenu(more_))
{
    // The menu's items are made once; setRow shows or hides the removal for the song shown.
    menu_->addMenu(makeAddToPlaylistSubmenu(store_, [this] { return track_; }, onNewPlaylist_, menu_));
    removeSeparator_ = menu_->addSeparator();
    remove_ = menu_->addAction(tr("Remove from This Playlist"));
    connect(remove_, &QAction::triggered, this, [this] {
        // setRow hides this action when there is no playlist; the test also protects the
        // dereference.
        if (removableFrom_)
            spawnDetached(store_.removeTrack(track_, *removableFrom_), QStringLiteral("remove track"));
    });
    more_->setMenu(menu_);
    more_->setSymbol(QStringLiteral("ellipsis"));
    more_->setTint(browserAccent(0.8));

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kSpacing);
    row->addWidget(mainButton_, 1);
    row->addWidget(more_, 0, Qt::AlignVCenter);
    connect(mainButton_, &QAbstractButton::clicked, this, [this] {
        // The row can exist before setPlay is called, and calling an empty std::function throws.
        if (play_)
            play_();
    });
    // The row listens for itself, so a change of playing song reaches it without another setRow
    // from its owner.
    connect(&store_, &SpotifyStore::nowPlayingChanged, this, &SpotifyTrackRow::refresh);
    connect(&store_, &SpotifyStore::isSignedInChanged, this, &SpotifyTrackRow::refresh);
}

void SpotifyTrackRow::setRow(const SpotifyTrack &track, std::optional<int> number,
                             std::optional<SpotifyPlaylist> removableFrom)
{
    // The members are set first because the labels and refresh below read them. After the move the
    // removableFrom parameter must not be used; the lines that follow test the member.
    track_ = track;
    number_ = number;
    removableFrom_ = std::move(removableFrom);
    removeSeparator_->setVisible(removableFrom_.has_value());
    remove_->setVisible(removableFrom_.has_value());
    mainButton_->setAccessibleName(trackPlayLabel(track_));
    more_->setAccessibleName(trackMoreLabel(track_));
    // Null in a numbered row. A song without an album still passes nullopt, because a reused row
    // may have been given another song's images.
    if (SpotifyArtworkTile *art = mainButton_->artwork())
        art->setImages(track_.album ? track_.album->images : std::nullopt);
    refresh();
}

void SpotifyTrackRow::refresh()
{
    const TrackLeading leading = trackLeading(store_, track_, number_);
    // The speaker flag doubles as the playing state. It is also set in a row with a cover, which
    // draws no speaker but still needs the semibold name and the tint.
    nowPlaying_ = leading.speaker;
    SpotifyTrackPlayButton::Content content;
    content.name = track_.name;
    content.artists = track_.artistNames();
    // A song of unknown length leaves the duration unset, and the button gives that room to the
    // names.
    if (track_.durationMS)
        content.duration = trackDurationText(*track_.durationMS);
    content.leading = leading;
    content.nowPlaying = nowPlaying_;
    mainButton_->setContent(content);
    // The tint belongs to the row, not the button, so the row needs its own repaint request.
    update();
}

void SpotifyTrackRow::paintEvent(QPaintEvent *)
{
    // The tint covers the whole row including its padding, and the child widgets are painted over
    // it.
    if (!nowPlaying_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(browserAccent(0.08));
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

} // namespace tw
