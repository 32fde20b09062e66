#pragma once
// SpotifyPage: one page of a paged Web API list. Elements that do not read are dropped, so a
// page can hold fewer items than the server sent; offset, total and next are the server's.

#include "spotify/Lossy.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

namespace tw {

template <class T>
struct SpotifyPage {
    QList<T> items;
    qint64 offset = 0; // a missing or null "offset" reads as 0
    std::optional<qint64> total;
    // The Web API's link to the next page: present when more pages follow. Never followed.
    std::optional<QString> next;

    static SpotifyPage fromJson(const SpotifyJsonNode &json)
    {
        SpotifyPage page;
        page.items = lossyValues(json.required<QList<Lossy<T>>>("items"));
        page.offset = json.optional<qint64>("offset").value_or(0);
        page.total = json.optional<qint64>("total");
        page.next = json.optional<QString>("next");
        return page;
    }

    // Keeps at most the first `limit` items: Spotify never sends more than a page asks for,
    // and a reply that does must not grow the lists the windows lay out.
    void keepAtMost(qint64 limit)
    {
        if (items.size() > limit)
            items.resize(std::max<qint64>(limit, 0));
    }

    friend bool operator==(const SpotifyPage &, const SpotifyPage &) = default;
};

} // namespace tw
