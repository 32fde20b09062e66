/*
 * Paints a dark rounded query row and keeps its line edit and the store's query equal in both
 * directions. An edit goes to the store through setQuery, and Return starts the store's search as
 * a detached task. The store's query and searching signals both lead to refresh, which copies the
 * query back and shows or hides the busy indicator. The constructor fills the field before it
 * connects anything, and its closing refresh gives the indicator its first state.
 */
#include "ui/SpotifyBrowser/SpotifySearchField.h"

#include "platform/Detached.h"
#include "spotify/SpotifyStore.h"
#include "ui/Controls/FocusRing.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/SpotifyBrowser/BrowserAccent.h"
#include "ui/SpotifyBrowser/SpotifyBusyIndicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace tw {

namespace {
constexpr int kPadding = 12;
constexpr int kSpacing = 10;
constexpr int kSymbolSize = 16;
constexpr int kTextSize = 16;
constexpr double kRadius = 8;
} // namespace

SpotifySearchField::SpotifySearchField(SpotifyStore &store, QWidget *parent)
    : QWidget(parent), store_(store), field_(new QLineEdit(this)), busy_(new SpotifyBusyIndicator(tr("Searching"), browserAccent(), this))
{
    auto *glass = new QLabel(this);
    glass->setPixmap(IconRegistry::pixmap(QStringLiteral("magnifyingglass"), kSymbolSize, browserAccent(0.8),
                                          devicePixelRatioF()));
    const QString placeholder = tr("Songs, playlists, albums, artists");
    field_->setPlaceholderText(placeholder);
    field_->setAccessibleName(placeholder);
    field_->setFrame(false);
    QFont font = field_->font();
    font.setPixelSize(kTextSize);
    field_->setFont(font);
    QPalette palette = field_->palette();
    // A transparent base and no frame let the inset drawn by paintEvent show through behind the
    // text.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, browserAccent());
    palette.setColor(QPalette::PlaceholderText, browserAccent(0.45));
    palette.setColor(QPalette::Highlight, browserAccent(0.35));
    palette.setColor(QPalette::HighlightedText, browserAccent());
    field_->setPalette(palette);
    // Done before textChanged is connected, so this first fill is not sent back to the store.
    field_->setText(store_.query());
    showFocusRingAround(*field_, kRadius, *this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kSpacing);
    row->addWidget(glass);
    row->addWidget(field_, 1);
    row->addWidget(busy_);

    // Every change of the text reaches the store, also one a screen reader makes (which sets
    // the whole text rather than typing it); the store's own change comes back equal.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString &text) { store_.setQuery(text); });
    connect(field_, &QLineEdit::returnPressed, this,
            [this] { spawnDetached(store_.search(), QStringLiteral("Spotify search")); });
    connect(&store_, &SpotifyStore::queryChanged, this, &SpotifySearchField::refresh);
    connect(&store_, &SpotifyStore::searchingChanged, this, &SpotifySearchField::refresh);
    refresh();
}

void SpotifySearchField::refresh()
{
    // Ends the round trip: typing "ab" sets the query, which comes back equal and is left alone.
    // Without the test, setText would run on each keystroke and move the cursor to the end.
    if (field_->text() != store_.query())
        field_->setText(store_.query());
    busy_->setVisible(store_.searching());
}

void SpotifySearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 is centred on its path, so half a pixel is taken off each side. At a width
    // of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100 without being clipped.
    const QRectF inset = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(browserAccent(0.35), 1));
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.35f));
    painter.drawRoundedRect(inset, kRadius, kRadius);
}

} // namespace tw
