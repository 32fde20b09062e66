/*
 * Picks one image from a list of differently sized covers and turns its text into a URL that
 * passes the fetch test, or into nothing. Sizes are compared by width alone.
 */
#include "ui/SpotifyBrowser/SpotifyArtworkModel.h"

#include <algorithm>

namespace tw {

std::optional<QUrl> artworkImageURL(const std::optional<QList<SpotifyImage>> &images, double size)
{
    QList<SpotifyImage> sorted = images.value_or(QList<SpotifyImage>{});
    if (sorted.isEmpty())
        return std::nullopt;
    std::stable_sort(sorted.begin(), sorted.end(), [](const SpotifyImage &a, const SpotifyImage &b) {
        return a.width.value_or(0) < b.width.value_or(0);
    });
    // The widest is the fallback. With widths 640, 300 and 64 and a size of 50, the limit is 100
    // and 300 is chosen; with a size of 400 nothing reaches 800, so 640 stays.
    const SpotifyImage *chosen = &sorted.last();
    for (const SpotifyImage &image : sorted) {
        if (double(image.width.value_or(0)) >= 2 * size) {
            chosen = &image;
            break;
        }
    }
    const QUrl url(chosen->url, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

bool isFetchableArtworkURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

std::optional<QUrl> artworkFetchURL(const std::optional<QList<SpotifyImage>> &images, double size)
{
    const std::optional<QUrl> url = artworkImageURL(images, size);
    if (url && isFetchableArtworkURL(*url))
        return url;
    return std::nullopt;
}

} // namespace tw
