/*
 * Builds the browser dialog and keeps its widgets in step with the store. Clicks go to the store,
 * and its change signals lead back to the refresh methods, which read the state anew instead of
 * taking it from the signal. A new playlist passes from a view's callback through the name dialog
 * to a detached task, with the track to add waiting in a member meanwhile. Showing the sheet
 * starts the now-playing poll, and hiding or destroying it cancels the poll. The refresh methods
 * use the widgets without null checks, so all pages must be built before the first refresh.
 */
#include "ui/SpotifyBrowser/SpotifyBrowserSheet.h"

#include "platform/Detached.h"
#include "spotify/SpotifyStore.h"
#include "store/ReceiverStore.h"
#include "ui/Controls/BrushedMetalBackground.h"
#include "ui/Controls/DecorationAccessible.h"
#include "ui/Controls/FocusRing.h"
#include "ui/Controls/HardwareButton.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PanelColors.h"
#include "ui/Controls/PanelDivider.h"
#include "ui/Controls/ReadingOrder.h"
#include "ui/SpotifyBrowser/BrowserHeading.h"
#include "ui/SpotifyBrowser/SpotifyBrowserActions.h"
#include "ui/SpotifyBrowser/SpotifyBrowserTasks.h"
#include "ui/SpotifyBrowser/SpotifyDeviceButton.h"
#include "ui/SpotifyBrowser/SpotifyDevicePopover.h"
#include "ui/SpotifyBrowser/SpotifyDisplay.h"
#include "ui/SpotifyBrowser/SpotifyNewPlaylistDialog.h"
#include "ui/SpotifyBrowser/SpotifyNowPlayingBar.h"
#include "ui/SpotifyBrowser/SpotifyPlainButton.h"
#include "ui/SpotifyBrowser/SpotifySearchView.h"
#include "ui/SpotifyBrowser/SpotifySidebarRow.h"
#include "ui/SpotifyBrowser/SpotifyTrackListView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

namespace {
// The pixmap is rendered once, at the pixel ratio the parent has when the label is made.
QLabel *symbolLabel(const QString &symbol, int size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(IconRegistry::pixmap(symbol, size, colour, parent->devicePixelRatioF()));
    markAsDecoration(*label);
    return label;
}

QLabel *textLabel(const QString &text, int pixelSize, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps the label from reading markup into its text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}
} // namespace

// The store is held by reference and must outlive the sheet. The settings callback may be empty;
// its button tests it before calling.
SpotifyBrowserSheet::SpotifyBrowserSheet(SpotifyStore &store, std::function<void()> openSettings, QWidget *parent)
    : QDialog(parent), store_(store), openSettings_(std::move(openSettings))
{
    setWindowTitle(QStringLiteral("Spotify"));
    setFixedSize(kSize);
    auto *face = new BrushedMetalBackground(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(face);
    auto *column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(new PanelDivider(face));
    pages_ = new QStackedWidget(face);
    // The order of adding fixes the indices that refresh() relies on: 0 signed out, 1 signed in.
    pages_->addWidget(makeSignedOut());
    pages_->addWidget(makeSignedIn());
    column->addWidget(pages_, 1);

    popover_ = new SpotifyDevicePopover(store_, this);
    // The button's selected look is cleared here and nowhere else, so it ends however the popover
    // was closed.
    connect(popover_, &SpotifyDevicePopover::closed, this, [this] { deviceButton_->setSelected(false); });
    newPlaylist_ = new SpotifyNewPlaylistDialog(this);
    // Cancelling drops the waiting track, so it does not outlive the request it came with.
    connect(newPlaylist_, &QDialog::rejected, this, [this] { addAfterCreating_.reset(); });
    connect(newPlaylist_, &SpotifyNewPlaylistDialog::createRequested, this, [this](const QString &name) {
        // The exchange hands the track to the task and empties the member in one step, so one
        // track cannot go into two playlists.
        spawnDetached(createPlaylistAndAdd(store_, name, std::exchange(addAfterCreating_, std::nullopt)),
                      QStringLiteral("new playlist"));
    });

    // The loop variable gets its type from the braced list, so only signals with the same
    // signature can stand in it.
    for (auto signal : {&SpotifyStore::isSignedInChanged, &SpotifyStore::sectionChanged, &SpotifyStore::devicesChanged,
                        &SpotifyStore::chosenDeviceIDChanged, &SpotifyStore::trackListChanged})
        connect(&store_, signal, this, &SpotifyBrowserSheet::refresh);
    connect(&store_.receiver(), &ReceiverStore::networkNameChanged, this, &SpotifyBrowserSheet::refresh);
    connect(&store_, &SpotifyStore::playlistsChanged, this, &SpotifyBrowserSheet::refreshPlaylists);
    connect(&store_, &SpotifyStore::playlistsNextOffsetChanged, this, &SpotifyBrowserSheet::refreshPlaylists);
    // Signing in or out also restarts the poll, because the poll reads the sign-in state only
    // once, at its start. A poll begun while signed out has already ended and would not resume by
    // itself.
    connect(&store_, &SpotifyStore::isSignedInChanged, this, &SpotifyBrowserSheet::restartPolling);
    // The signals report only later changes, so the present state is read once here. The playlist
    // rows come first, since refresh() marks the selected one among them.
    refreshPlaylists();
    refresh();
}

SpotifyBrowserSheet::~SpotifyBrowserSheet()
{
    // The poll is a detached task and no child object of the sheet, so deleting the sheet would
    // not end it.
    stopPolling();
}

QWidget *SpotifyBrowserSheet::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(22, 14, 22, 14);
    row->setSpacing(16);
    row->addWidget(symbolLabel(QStringLiteral("music.note.list"), 20, panelAmber(), header));
    row->addWidget(trackedHeading(QStringLiteral("Spotify"), header));
    row->addStretch(1);
    deviceButton_ = new SpotifyDeviceButton(header);
    connect(deviceButton_, &QAbstractButton::clicked, this, [this] {
        // A click toggles the popover. On hiding, the selected look is left to the handler of its
        // closed signal.
        if (popover_->isVisible()) {
            popover_->hide();
            return;
        }
        deviceButton_->setSelected(true);
        popover_->showBelow(*deviceButton_);
    });
    row->addWidget(deviceButton_);
    auto *doneButton = new HardwareButton(tr("Done"), header);
    doneButton->setCornerRadius(6);
    doneButton->setFixedSize(80, 32);
    // QDialog's reject() calls done(), so this button and Escape both end in the override below.
    connect(doneButton, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(doneButton);
    return header;
}

QWidget *SpotifyBrowserSheet::makeSignedOut()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(16);
    column->addStretch(1);
    QLabel *symbol = symbolLabel(QStringLiteral("music.note.list"), 54, panelAmber(), page);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    QLabel *prompt = textLabel(QStringLiteral("Sign in to Spotify in Settings."), 17, panelLabel(), page);
    prompt->setAccessibleDescription(prompt->text());
    column->addWidget(prompt, 0, Qt::AlignHCenter);
    auto *settings = new HardwareButton(tr("Open Settings"), page);
    settings->setCornerRadius(6);
    settings->setFixedHeight(34);
    // The width follows the measured label, so a longer translation still gets 36 units of extra
    // room.
    settings->setMinimumWidth(settings->sizeHint().width() + 36);
    connect(settings, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw.
        if (openSettings_)
            openSettings_();
    });
    column->addWidget(settings, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget *SpotifyBrowserSheet::makeSignedIn()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *main = new QHBoxLayout;
    main->setSpacing(0);

    auto *scroll = new QScrollArea(page);
    scroll->setFixedWidth(230);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the sidebar's rows
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *sidebar = new QWidget(scroll);
    sidebar->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(sidebar);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(4);
    searchRow_ = new SpotifySidebarRow(QStringLiteral("magnifyingglass"), tr("Search"), sidebar);
    // The explicit refresh updates the row marks even when the store reports no change, as the
    // click may be on the section already shown.
    connect(searchRow_, &QAbstractButton::clicked, this, [this] { showSpotifySearch(store_); refresh(); });
    likedRow_ = new SpotifySidebarRow(QStringLiteral("heart.fill"), tr("Liked Songs"), sidebar);
    connect(likedRow_, &QAbstractButton::clicked, this, [this] { showSpotifyLikedSongs(store_); refresh(); });
    rows->addWidget(searchRow_);
    rows->addWidget(likedRow_);
    auto *playlistsHeader = new QHBoxLayout;
    playlistsHeader->setContentsMargins(8, 16, 8, 4);
    playlistsHeader->addWidget(trackedHeading(QStringLiteral("Playlists"), sidebar));
    playlistsHeader->addStretch(1);
    auto *plus = new QToolButton(sidebar);
    plus->setAutoRaise(true);
    plus->setIcon(IconRegistry::icon(QStringLiteral("plus"), panelAmber()));
    plus->setToolTip(tr("New Playlist"));
    plus->setAccessibleName(tr("New Playlist"));
    showFocusRingAround(*plus, 4);
    connect(plus, &QToolButton::clicked, this, [this] { beginNewPlaylist(std::nullopt); });
    playlistsHeader->addWidget(plus);
    rows->addLayout(playlistsHeader);
    // The playlist rows have a layout of their own, so rows added later stay between the heading
    // and the "More" button.
    playlistColumn_ = new QVBoxLayout;
    playlistColumn_->setSpacing(4);
    rows->addLayout(playlistColumn_);
    auto *more = new SpotifyPlainButton({.padding = 8, .height = 32}, sidebar);
    more->setLabel(tr("More"));
    more->setTint(panelAmber());
    connect(more, &QAbstractButton::clicked, this,
            [this] { spawnDetached(store_.loadPlaylists(true), QStringLiteral("more playlists")); });
    morePlaylists_ = more;
    rows->addWidget(more, 0, Qt::AlignLeft);
    rows->addStretch(1);
    scroll->setWidget(sidebar);
    // The metal face shows through the sidebar.
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea's setWidget() turns automatic background filling on for its widget, so the
    // setting made before that call has to be repeated here.
    sidebar->setAutoFillBackground(false);
    // Both background roles are cleared, on the scroll area and on its viewport, as either could
    // otherwise paint over the face.
    QPalette clear = scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroll->setPalette(clear);
    scroll->viewport()->setPalette(clear);
    main->addWidget(scroll);
    main->addWidget(new VerticalPanelDivider(page));

    auto *displayHolder = new QVBoxLayout;
    displayHolder->setContentsMargins(16, 16, 16, 16);
    auto *display = new SpotifyDisplay(page);
    auto *detail = new QVBoxLayout(display);
    detail->setContentsMargins(0, 0, 0, 0);
    detail_ = new QStackedWidget(display);
    // The search view, the track list and the now-playing bar get the same callback, so a request
    // from any of them brings its track to the one name dialog.
    searchView_ = new SpotifySearchView(
        store_, [this](const SpotifyTrack &track) { beginNewPlaylist(track); }, detail_);
    detail_->addWidget(searchView_);
    trackList_ = new SpotifyTrackListView(
        store_, [this](const SpotifyTrack &track) { beginNewPlaylist(track); }, detail_);
    detail_->addWidget(trackList_);
    detail->addWidget(detail_);
    displayHolder->addWidget(display);
    main->addLayout(displayHolder, 1);
    column->addLayout(main, 1);
    column->addWidget(new PanelDivider(page));
    nowPlayingBar_ = new SpotifyNowPlayingBar(
        store_, [this](const SpotifyTrack &track) { beginNewPlaylist(track); }, page);
    column->addWidget(nowPlayingBar_);
    return page;
}

// Matches rows to playlists by position and reuses what is there. Going from 5 playlists to 3
// removes the last two rows and retitles the others; going from 3 to 5 appends two.
void SpotifyBrowserSheet::refreshPlaylists()
{
    while (playlistRows_.size() > store_.playlists().size()) {
        SpotifySidebarRow *gone = playlistRows_.takeLast();
        // Deletion waits for the event loop, since the row may be the sender of a click still
        // being handled. Hiding it takes it off the screen at once.
        gone->hide();
        gone->deleteLater();
    }
    for (qsizetype i = 0; i < store_.playlists().size(); ++i) {
        const SpotifyPlaylist &playlist = store_.playlists()[i];
        if (i == playlistRows_.size()) {
            // The liked songs row lends its parent, the sidebar widget, so the signed-in page must
            // exist before this runs.
            auto *row = new SpotifySidebarRow(QStringLiteral("music.note.list"), playlist.name, likedRow_->parentWidget());
            // The click handler keeps the position and not the playlist, because a reused row can
            // come to stand for another playlist. It looks up the entry at click time, and the
            // range check covers a list that has shrunk before its rows were removed.
            connect(row, &QAbstractButton::clicked, this, [this, i] {
                if (i < store_.playlists().size())
                    showSpotifyPlaylist(store_, store_.playlists()[i]);
                refresh();
            });
            playlistColumn_->addWidget(row);
            playlistRows_.append(row);
        }
        playlistRows_[i]->setTitle(playlist.name);
    }
    // "More" shows only while the store has an offset to load from.
    morePlaylists_->setVisible(store_.playlistsNextOffset().has_value());
    refresh();
}

// Derives every visible state from the store, so it can run repeatedly and after any of the
// connected signals. It does not add or remove rows; that is left to refreshPlaylists(), which
// ends by calling it.
void SpotifyBrowserSheet::refresh()
{
    const bool signedIn = store_.isSignedIn();
    pages_->setCurrentIndex(signedIn ? 1 : 0);
    deviceButton_->setVisible(signedIn);
    deviceButton_->setDevice(deviceButtonText(store_), deviceButtonSymbol(store_));
    const SpotifyStoreSection &section = store_.section();
    searchRow_->setSelectedState(section.isSearch());
    likedRow_->setSelectedState(section.isLiked());
    // Both lengths are checked, because a signal can arrive when the playlists have changed but
    // the rows have not yet been rebuilt.
    for (qsizetype i = 0; i < playlistRows_.size() && i < store_.playlists().size(); ++i) {
        const SpotifyPlaylist *shown = section.playlist();
        // Playlists are compared by id, so a renamed one stays selected. For a section without a
        // playlist the pointer is null and no row is marked.
        playlistRows_[i]->setSelectedState(shown && shown->id == store_.playlists()[i].id);
    }
    // Without a list outside search the track list page stays empty.
    detail_->setCurrentIndex(section.isSearch() ? 0 : 1);
}

// The assignment comes before the dialog opens and also stores an empty value, so a plain request
// replaces any track left from an earlier one.
void SpotifyBrowserSheet::beginNewPlaylist(const std::optional<SpotifyTrack> &track)
{
    addAfterCreating_ = track;
    newPlaylist_->begin();
}

// The base call hides a visible dialog, and hideEvent() then writes the same flag. The write here
// also covers a call on a dialog already hidden, which gets no hide event.
void SpotifyBrowserSheet::done(int result)
{
    QDialog::done(result);
    store_.setBrowserShown(false);
}

// Qt calls this for Tab with next true and for Shift+Tab with next false.
bool SpotifyBrowserSheet::focusNextPrevChild(bool next)
{
    return focusInReadingOrder(*this, next);
}

// The poll starts here and not in the constructor, where the sheet is not yet visible and
// restartPolling() would return without starting it.
void SpotifyBrowserSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    restartPolling();
}

void SpotifyBrowserSheet::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // The popover and the alert are windows of their own: they go with the sheet, however it
    // closes, and the next showing starts without them.
    popover_->hide();
    // Rejecting, unlike merely hiding, emits the signal whose handler drops the waiting track.
    if (newPlaylist_->isVisible())
        newPlaylist_->reject();
    stopPolling();
    store_.setBrowserShown(false);
}

// Cancelling first leaves at most one poll active, however often this is called. When the sheet is
// hidden it amounts to a stop.
void SpotifyBrowserSheet::restartPolling()
{
    stopPolling();
    if (!isVisible())
        return;
    // A cancelled token stays with the old task; the new one needs its own or it would end at its
    // first check.
    polling_ = CancelToken();
    spawnDetached(pollBrowserNowPlaying(store_, polling_), QStringLiteral("browser now playing"));
}

// Does not wait for the task, which ends when it next looks at its token. It may also be called
// with no poll running.
void SpotifyBrowserSheet::stopPolling()
{
    polling_.cancel();
}

} // namespace tw
