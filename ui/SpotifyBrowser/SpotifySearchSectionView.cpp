/*
 * Lays out one kind of search result as a column of header, rows and a "More" button. The rows
 * have a layout of their own between the other two, so rows can be added or dropped without moving
 * the header or the button. keepRows in the header calls addRow and dropRow to reach the wanted
 * count.
 */
#include "ui/SpotifyBrowser/SpotifySearchSectionView.h"

#include "ui/SpotifyBrowser/BrowserAccent.h"
#include "ui/SpotifyBrowser/SpotifyPlainButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tw {

namespace {
constexpr int kHeaderSize = 12;
constexpr double kHeaderTracking = 1.4;
// Equals the 40 pixel cover plus the 12 pixel gap of a search result row, so "More" lines up with
// the titles.
constexpr int kMoreIndent = 52;
} // namespace

SpotifySearchSectionView::SpotifySearchSectionView(const QString &title, QWidget *parent)
    : QWidget(parent),
      header_(new QLabel(title.toUpper(), this)),
      rows_(new QVBoxLayout),
      more_(new SpotifyPlainButton({.textSize = 13, .weight = QFont::Medium, .height = 18}, this))
{
    header_->setTextFormat(Qt::PlainText);
    QFont font = header_->font();
    font.setPixelSize(kHeaderSize);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kHeaderTracking);
    header_->setFont(font);
    QPalette palette = header_->palette();
    palette.setColor(QPalette::WindowText, browserAccent(0.65));
    header_->setPalette(palette);
    header_->setContentsMargins(0, 12, 0, 4);
    header_->setAccessibleDescription(header_->text());

    more_->setLabel(tr("More"));
    more_->setTint(browserAccent());
    auto *moreRow = new QHBoxLayout;
    moreRow->setContentsMargins(kMoreIndent, 6, 0, 6);
    moreRow->addWidget(more_);
    moreRow->addStretch(1);

    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(2);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(header_);
    column->addLayout(rows_);
    column->addLayout(moreRow);
}

void SpotifySearchSectionView::addRow(QWidget *row)
{
    rows_->addWidget(row);
}

void SpotifySearchSectionView::dropRow(QWidget *row)
{
    // deleteLater acts only once control is back in the event loop, so the row is hidden first and
    // leaves the layout's space at once. The delay also lets a row be dropped while one of its own
    // signals is still being handled.
    row->hide();
    row->deleteLater();
}

} // namespace tw
