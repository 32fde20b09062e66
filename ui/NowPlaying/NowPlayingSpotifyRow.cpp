/*
 * Builds, lays out and paints the Spotify row and its playlist button. The store holds the query
 * and the playlists: typed text goes to it through setQuery and comes back through queryChanged,
 * and the menu is filled anew from it at each opening. setState takes in texts and visibility
 * worked out elsewhere. It, setScale and a resize all end in arrange, which places the children.
 * paintEvent works the search frame back from the geometry arrange gave the text field, so both
 * must use the same paddings.
 */
#include "ui/NowPlaying/NowPlayingSpotifyRow.h"

#include "platform/Detached.h"
#include "spotify/SpotifyStore.h"
#include "ui/Controls/ButtonText.h"
#include "ui/Controls/FocusRing.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/PixelLayer.h"
#include "ui/Controls/PlainToolTip.h"
#include "ui/NowPlaying/NowPlayingButtons.h"
#include "ui/Controls/PanelText.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tw {
namespace {
// Lengths and font sizes at scale 1; the scale is applied where they are used. kLineFactor turns a
// font size into a line height, so a 14 text takes 14 * 1.3 = 18.2.
constexpr double kTextSize = 14;
constexpr double kMessageSize = 12;
constexpr double kSpacing = 12;
constexpr double kStackSpacing = 6;
constexpr double kFieldPadding = 7;
constexpr double kFieldWidth = 340;
constexpr double kLineFactor = 1.3;

// Not yet scaled, so callers multiply the result themselves: 2 * 7 + 18.2 = 32.2.
double fieldHeight()
{
    return 2 * kFieldPadding + kTextSize * kLineFactor;
}
} // namespace

PanelMenuButton::PanelMenuButton(QWidget *parent) : TintedButton(parent)
{
    setFocusRadius(4);
}

void PanelMenuButton::setLabel(const QString &text, const QString &accessibleName)
{
    // label_ keeps the text as given, because sizeHint and paintEvent measure and draw it
    // themselves; only the button's own text goes through mnemonicFree.
    label_ = text;
    setText(mnemonicFree(text));
    setAccessibleName(accessibleName);
    setPlainToolTip(*this, text);
    update();
}

QSize PanelMenuButton::sizeHint() const
{
    const QFontMetricsF metrics(panelFont(kTextSize, QFont::Normal, scale()));
    // The extra 20 covers what paintEvent sets aside beside the text, a 12 chevron and a 6 gap,
    // and leaves 2 to spare so that rounding does not elide a label that fits.
    return {int(std::ceil(metrics.horizontalAdvance(label_) + 20 * scale())),
            int(std::ceil(kTextSize * kLineFactor * scale()))};
}

void PanelMenuButton::showEvent(QShowEvent *event)
{
    TintedButton::showEvent(event);
    // Sent at every show event, so the row can ask for playlists as soon as the control is seen,
    // before a click.
    Q_EMIT appeared();
}

void PanelMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QFont font = panelFont(kTextSize, QFont::Normal, scale());
    const double chevron = 12 * scale();
    // The room for the chevron and its gap is taken off first, so a long label is elided rather
    // than drawn under the symbol.
    const double textWidth = width() - chevron - 6 * scale();
    painter.setFont(font);
    painter.setPen(tint());
    painter.drawText(QRectF(0, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(label_, Qt::ElideRight, textWidth));
    const QPixmap symbol = IconRegistry::pixmap(QStringLiteral("chevron.down"), int(std::lround(chevron)), tint(),
                                                devicePixelRatioF());
    // The chevron follows the end of the text, not the edge of the button. With 200 of text room,
    // a label 80 wide puts it at 86 at scale 1, and an elided one puts it at 206.
    const double used = std::min(textWidth, QFontMetricsF(font).horizontalAdvance(label_));
    if (!symbol.isNull())
        painter.drawPixmap(QPointF(used + 6 * scale(), (height() - chevron) / 2), symbol);
}

// The children and the menu have the row as parent, so Qt deletes them with it. The store is held
// by reference and must outlive the row.
NowPlayingSpotifyRow::NowPlayingSpotifyRow(SpotifyStore &spotify, QWidget *parent)
    : QWidget(parent),
      spotify_(spotify),
      browse_(new PanelButton(PanelButton::browse(), this)),
      search_(new QLineEdit(this)),
      playlistButton_(new PanelMenuButton(this)),
      playlistStatus_(new PanelText(kTextSize, QFont::Normal, Qt::AlignLeft, this)),
      message_(new PanelText(kMessageSize, QFont::Normal, Qt::AlignLeft, this)),
      menu_(new QMenu(this))
{
    setObjectName(QStringLiteral("spotifyRow"));
    browse_->setObjectName(QStringLiteral("browseSpotify"));
    browse_->setSymbol(QStringLiteral("music.note.list"));
    browse_->setLabel(QStringLiteral("Browse Spotify"));
    search_->setObjectName(QStringLiteral("searchSpotify"));
    search_->setPlaceholderText(QStringLiteral("Search Spotify"));
    search_->setAccessibleName(QStringLiteral("Search Spotify"));
    search_->setFrame(false);
    // Set before textChanged is connected, so the store's own query is not sent back to it while
    // the row is being built.
    search_->setText(spotify.query());
    playlistButton_->setObjectName(QStringLiteral("playlistMenu"));
    playlistStatus_->setObjectName(QStringLiteral("playlistStatus"));
    message_->setObjectName(QStringLiteral("spotifyMessage"));
    menu_->setObjectName(QStringLiteral("playlistMenuItems"));

    connect(browse_, &QAbstractButton::clicked, this, [this] { spotify_.openBrowser(); });
    // Every change of the text reaches the store, also one a screen reader makes (it sets the
    // whole text rather than typing); the store's own change comes back equal and stops there.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) { spotify_.setQuery(text); });
    connect(&spotify_, &SpotifyStore::queryChanged, this, [this] {
        // The comparison ends the round trip that starts with typing. It also spares the cursor
        // and selection, which QLineEdit::setText resets even when the text is the same.
        if (search_->text() != spotify_.query())
            search_->setText(spotify_.query());
    });
    // openSearch is given no text here; textChanged has already passed the field's content to the
    // store.
    connect(search_, &QLineEdit::returnPressed, this,
            [this] { spawnDetached(spotify_.openSearch(), QStringLiteral("Spotify search")); });
    connect(playlistButton_, &QAbstractButton::clicked, this, [this] {
        // popup, not exec: a screen reader's press returns while the menu is open.
        menu_->popup(playlistButton_->mapToGlobal(QPoint(0, playlistButton_->height())));
    });
    connect(playlistButton_, &PanelMenuButton::appeared, this, &NowPlayingSpotifyRow::loadFirstPlaylistsIfEmpty);
    // The load only starts here, so fillMenu shows what the store holds at this moment. If the
    // list changes while the menu is open, the playlistsChanged handler below fills it again.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        loadFirstPlaylistsIfEmpty();
        fillMenu();
    });
    connect(&spotify_, &SpotifyStore::playlistsChanged, this, [this] {
        // A closed menu needs no refill, since aboutToShow does that at the next opening.
        if (menu_->isVisible())
            fillMenu();
    });
}

void NowPlayingSpotifyRow::loadFirstPlaylistsIfEmpty()
{
    // An empty list is the one condition checked, so a store that still has no playlists is asked
    // again at the next showing or opening.
    if (spotify_.playlists().isEmpty())
        spawnDetached(spotify_.loadPlaylists(false), QStringLiteral("Spotify playlists"));
}

void NowPlayingSpotifyRow::fillMenu()
{
    // Clearing deletes the actions the menu owns, and their connections go with them, so repeated
    // fills do not pile up handlers.
    menu_->clear();
    for (const PlaylistMenuItem &item : playlistMenuItems(spotify_, state_.playOnName)) {
        QAction *action = menu_->addAction(mnemonicFree(item.text));
        switch (item.kind) {
        case PlaylistMenuItem::Kind::heading:
        case PlaylistMenuItem::Kind::empty:
            // Headings and the empty notice are plain text in the menu; being disabled, they
            // cannot be triggered.
            action->setEnabled(false);
            break;
        case PlaylistMenuItem::Kind::playlist:
            // The uri is captured by value because the action is triggered long after the loop and
            // its item are gone.
            connect(action, &QAction::triggered, this, [this, uri = item.uri] {
                spawnDetached(spotify_.play(SpotifyPlayRequest::context(uri)), QStringLiteral("Spotify play"));
            });
            break;
        case PlaylistMenuItem::Kind::more:
            // Passes true where the first load passes false; the longer list then comes back
            // through playlistsChanged.
            connect(action, &QAction::triggered, this,
                    [this] { spawnDetached(spotify_.loadPlaylists(true), QStringLiteral("Spotify playlists")); });
            break;
        case PlaylistMenuItem::Kind::browse:
            connect(action, &QAction::triggered, this, [this] { spotify_.openBrowser(); });
            break;
        }
    }
}

void NowPlayingSpotifyRow::setState(const SpotifyControlsState &state)
{
    // Stored as a whole because fillMenu reads playOnName from it later, when the menu opens.
    state_ = state;
    // The button and the status text share one place, and menuAvailable picks between them, so at
    // most one is visible. With playlistShown false both are hidden.
    playlistButton_->setVisible(state.playlistShown && state.menuAvailable);
    playlistButton_->setEnabled(state.menuEnabled);
    playlistButton_->setLabel(state.playlistText, state.playlistAccessible);
    playlistStatus_->setVisible(state.playlistShown && !state.menuAvailable);
    playlistStatus_->setText(state.playlistText, state.playlistText);
    message_->setVisible(state.messageShown);
    message_->setText(state.message, state.message);
    arrange();
}

void NowPlayingSpotifyRow::setTint(const QColor &tint)
{
    tint_ = tint;
    browse_->setTint(tint);
    playlistButton_->setTint(tint);
    playlistStatus_->setTint(tint);
    message_->setTint(tint);
    QPalette palette = search_->palette();
    palette.setColor(QPalette::Text, tint);
    palette.setColor(QPalette::PlaceholderText, withAlpha(tint, 0.5));
    // A transparent base lets the ground that paintEvent draws under the field show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    search_->setPalette(palette);
    update();
}

void NowPlayingSpotifyRow::setScale(double s)
{
    scale_ = s;
    browse_->setScale(s);
    playlistButton_->setScale(s);
    playlistStatus_->setScale(s);
    message_->setScale(s);
    search_->setFont(panelFont(kTextSize, QFont::Normal, s));
    // Runs after the children have their new scale, because the layout starts from the browse
    // button's size hint.
    arrange();
}

// Counts the message line even while it is hidden, so the height does not jump when a message
// comes or goes. The field and playlist line need 32.2 + 6 + 18.2 = 56.4; with a browse button no
// taller than that, the row is 56.4 + 6 + 15.6 = 78 at scale 1.
double NowPlayingSpotifyRow::naturalHeight() const
{
    const double s = scale_;
    const double stack = fieldHeight() + kStackSpacing + kTextSize * kLineFactor;
    return (std::max(PanelButton::browse().height, stack) + kStackSpacing + kMessageSize * kLineFactor) * s;
}

// The frame takes the room right of the browse button, up to 340 and never below zero. At scale 1
// with a button 150 wide it starts at 162: a row 400 wide leaves it 238, and one 100 wide leaves
// it 0.
QRectF NowPlayingSpotifyRow::searchFrame() const
{
    const double s = scale_;
    const double x = browse_->sizeHint().width() + kSpacing * s;
    return {x, 0, std::max(0.0, std::min(kFieldWidth * s, width() - x)), fieldHeight() * s};
}

void NowPlayingSpotifyRow::arrange()
{
    const double s = scale_;
    const QSize browse = browse_->sizeHint();
    const double stack = (fieldHeight() + kStackSpacing + kTextSize * kLineFactor) * s;
    // The taller of the button and the two-line stack sets the height of the upper part, and the
    // other is centred against it.
    const double top = std::max(double(browse.height()), stack);
    browse_->setGeometry(0, int((top - browse.height()) / 2), browse.width(), browse.height());
    const QRectF field = searchFrame().translated(0, (top - stack) / 2);
    const double symbol = kTextSize * s;
    const double inset = kFieldPadding * s;
    // The text starts after the padding, the magnifying glass and a gap, 7 + 14 + 6 = 27 at scale
    // 1, and stops 7 before the right edge. A frame 340 wide leaves 306 for the text.
    search_->setGeometry(QRectF(field.left() + inset + symbol + kStackSpacing * s, field.top() + inset,
                                field.width() - 2 * inset - symbol - kStackSpacing * s, field.height() - 2 * inset)
                             .toAlignedRect());
    // Focus shows around the field's frame, which is drawn here around the text.
    const QRectF text(search_->geometry());
    // The margins are measured from the geometry actually set, which toAlignedRect may have
    // widened to whole pixels.
    showFocusRingAround(*search_, 6 * s,
                        QMarginsF(text.left() - field.left(), text.top() - field.top(), field.right() - text.right(),
                                  field.bottom() - text.bottom()));
    const QRect line = QRectF(field.left(), field.bottom() + kStackSpacing * s, width() - field.left(),
                              kTextSize * kLineFactor * s)
                           .toAlignedRect();
    playlistButton_->setGeometry(line);
    playlistStatus_->setGeometry(line);
    message_->setGeometry(QRectF(0, top + kStackSpacing * s, width(), kMessageSize * kLineFactor * s).toAlignedRect());
    update();
}

void NowPlayingSpotifyRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void NowPlayingSpotifyRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = scale_;
    // Undoes the insets from arrange: 27 on the left and 7 on the other sides at scale 1. A
    // padding changed in one place only would move the frame off its text.
    const QRectF field = QRectF(search_->geometry()).adjusted(-(kFieldPadding + kTextSize + kStackSpacing) * s,
                                                                -kFieldPadding * s, kFieldPadding * s, kFieldPadding * s);
    // The field's ground and edge, kept as a picture while its size and tint stay.
    const QPen pen(withAlpha(tint_, 0.3), 1.0 * s);
    // Whatever alters the picture has to be part of this key, or a kept picture could be drawn for
    // a different look.
    const QString key = QStringLiteral("searchField|%1x%2|%3|%4").arg(field.width()).arg(field.height()).arg(s).arg(pen.color().rgba(), 0, 16);
    drawKept(painter, field, key, [&](QPainter &p) {
        QPainterPath frame;
        frame.addRoundedRect(field, 6 * s, 6 * s);
        p.fillPath(frame, QColor::fromRgbF(0, 0, 0, 0.3f));
        // A stroke is centred on its path, so moving the path in by half the pen's width keeps the
        // whole edge inside the frame; the corner radius shrinks by the same amount, from 6 to 5.5
        // at scale 1.
        const double inset = 0.5 * s;
        QPainterPath edge;
        edge.addRoundedRect(field.adjusted(inset, inset, -inset, -inset), 6 * s - inset, 6 * s - inset);
        p.strokePath(edge, pen);
    });
    const int symbol = std::max(1, int(std::lround(kTextSize * s)));
    const QPixmap glass = IconRegistry::pixmap(QStringLiteral("magnifyingglass"), symbol, tint_, devicePixelRatioF());
    if (!glass.isNull())
        painter.drawPixmap(QPointF(field.left() + kFieldPadding * s, field.center().y() - symbol / 2.0), glass);
}

} // namespace tw
