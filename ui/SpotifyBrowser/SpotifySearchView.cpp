/*
 * Shows the store's search results under the query field and turns clicks into store calls. The
 * constructor builds one hidden section per search type and connects its "More" button; after
 * that, every resultsChanged runs refresh. refresh asks searchSections what is present, fits the
 * number of row widgets to it, gives them their new content and hides the sections left over.
 * Playing and loading further results run as detached tasks, whose effect on the results comes
 * back through resultsChanged.
 */
#include "ui/SpotifyBrowser/SpotifySearchView.h"

#include "platform/Detached.h"
#include "spotify/SpotifyStore.h"
#include "ui/SpotifyBrowser/SpotifyDisplay.h"
#include "ui/SpotifyBrowser/SpotifyPlainButton.h"
#include "ui/SpotifyBrowser/SpotifySearchField.h"
#include "ui/SpotifyBrowser/SpotifySearchModel.h"
#include "ui/SpotifyBrowser/SpotifySearchResultRow.h"
#include "ui/SpotifyBrowser/SpotifySearchSectionView.h"
#include "ui/SpotifyBrowser/SpotifyTrackRow.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace tw {

namespace {
constexpr int kOuterPadding = 14;
} // namespace

SpotifySearchView::SpotifySearchView(SpotifyStore &store, NewPlaylistCallback onNewPlaylist, QWidget *parent)
    : QWidget(parent), store_(store), onNewPlaylist_(std::move(onNewPlaylist)), field_(new SpotifySearchField(store, this))
{
    auto *scroll = new QScrollArea(this);
    makeDisplayScrollArea(*scroll);
    auto *results = new QWidget(scroll);
    results->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(results);
    stack->setContentsMargins(kOuterPadding, 0, kOuterPadding, kOuterPadding);
    stack->setSpacing(2);
    for (SpotifySearchType kind : allSpotifySearchTypes()) {
        auto *section = new SpotifySearchSectionView(searchSectionTitle(kind), results);
        section->hide();
        connect(&section->moreButton(), &QAbstractButton::clicked, this,
                [this, kind] { spawnDetached(store_.searchMore(kind), QStringLiteral("more search results")); });
        stack->addWidget(section);
        // The type's numeric value is the index here, in resultRows_ and in refresh, so the types
        // must stay within 0 to 3 for these arrays of four.
        sections_[size_t(kind)] = section;
    }
    // Takes up the spare height, so that a few results stay at the top.
    stack->addStretch(1);
    scroll->setWidget(results);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *fieldHolder = new QVBoxLayout;
    fieldHolder->setContentsMargins(kOuterPadding, kOuterPadding, kOuterPadding, kOuterPadding);
    fieldHolder->addWidget(field_);
    column->addLayout(fieldHolder);
    column->addWidget(scroll, 1);

    connect(&store_, &SpotifyStore::resultsChanged, this, &SpotifySearchView::refresh);
    // Shows results the store already holds, for which no signal will come.
    refresh();
}

void SpotifySearchView::refresh()
{
    // Marks the kinds found in this pass; the last loop clears the others, since searchSections
    // leaves empty kinds out altogether.
    std::array<bool, 4> present{};
    for (const SearchSection &found : searchSections(store_.results())) {
        const size_t k = size_t(found.kind);
        present[k] = true;
        SpotifySearchSectionView &section = *sections_[k];
        section.moreButton().setVisible(found.more);
        if (found.kind == SpotifySearchType::track) {
            // Going from five songs to three drops the last two widgets and refills the first
            // three; going back to five makes two new ones.
            section.keepRows(songRows_, found.songs.size(), [this, &section] {
                return new SpotifyTrackRow(store_, true, onNewPlaylist_, &section);
            });
            for (qsizetype i = 0; i < found.songs.size(); ++i) {
                // Copied for the callback, which outlives `found`. It is set anew on each refresh,
                // because a reused row would otherwise go on playing its former song.
                const QString uri = found.songs[i].uri;
                songRows_[i]->setRow(found.songs[i], std::nullopt, std::nullopt);
                // A song found by search plays alone, not within its album.
                songRows_[i]->setPlay([this, uri] { play(SpotifyPlayRequest::tracks({uri})); });
            }
            continue;
        }
        QList<SpotifySearchResultRow *> &rows = resultRows_[k];
        section.keepRows(rows, found.rows.size(), [this, &section] {
            auto *row = new SpotifySearchResultRow(&section);
            // Connected once, when the widget is made. The handler reads row->row() at click time,
            // so a reused row needs no new connection. A playlist or album has `opens` and shows
            // its tracks; an artist has none and is played by its uri.
            connect(&row->rowButton(), &QAbstractButton::clicked, this, [this, row] {
                if (row->row().opens)
                    open(*row->row().opens);
                else
                    play(SpotifyPlayRequest::context(row->row().uri));
            });
            connect(&row->playButton(), &QAbstractButton::clicked, this,
                    [this, row] { play(SpotifyPlayRequest::context(row->row().uri)); });
            return row;
        });
        for (qsizetype i = 0; i < found.rows.size(); ++i)
            rows[i]->setRow(found.rows[i]);
    }
    // An empty section is absent entirely; its rows go.
    for (size_t k = 0; k < sections_.size(); ++k) {
        sections_[k]->setVisible(present[k]);
        if (present[k])
            continue;
        // Songs have their own widget type and list. With a count of 0 keepRows only drops rows
        // and never calls the maker, so returning nullptr merely supplies the type.
        if (k == size_t(SpotifySearchType::track))
            sections_[k]->keepRows(songRows_, 0, []() -> SpotifyTrackRow * { return nullptr; });
        else
            sections_[k]->keepRows(resultRows_[k], 0, []() -> SpotifySearchResultRow * { return nullptr; });
    }
}

void SpotifySearchView::open(const SpotifyStoreSection &section)
{
    store_.openSection(section);
}

void SpotifySearchView::play(SpotifyPlayRequest request)
{
    spawnDetached(store_.play(std::move(request)), QStringLiteral("Spotify play"));
}

} // namespace tw
