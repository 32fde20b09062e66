#pragma once
// One section of the search results: its title upper-cased (SONGS, PLAYLISTS, …), its rows,
// and "More" while Spotify has a further page of its kind. The search view fills the rows.
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tw {

class SpotifyPlainButton;

class SpotifySearchSectionView : public QWidget {
    Q_OBJECT
public:
    explicit SpotifySearchSectionView(const QString &title, QWidget *parent = nullptr);

    QLabel &header() const { return *header_; }
    QVBoxLayout &rowColumn() const { return *rows_; }
    SpotifyPlainButton &moreButton() const { return *more_; }

    // Keeps `rows` at `count` row widgets in this section's column, making new ones with
    // `make` and dropping the surplus from the end; the rows that stay are reused.
    template <class Row, class Make>
    void keepRows(QList<Row *> &rows, qsizetype count, Make make)
    {
        while (rows.size() > count)
            dropRow(rows.takeLast());
        while (rows.size() < count) {
            Row *row = make();
            addRow(row);
            rows.append(row);
        }
    }

private:
    void addRow(QWidget *row);
    static void dropRow(QWidget *row);

    QLabel *header_;
    QVBoxLayout *rows_;
    SpotifyPlainButton *more_;
};

} // namespace tw
