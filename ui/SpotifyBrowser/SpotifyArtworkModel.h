#pragma once
// Which cover version an artwork tile shows, and whether it may be fetched at all.
#include "spotify/SpotifyCatalogue.h"

#include <QList>
#include <QUrl>

#include <optional>

namespace tw {

// The smallest image at least twice the tile's edge (a missing width counts as 0, equal widths
// keep their listed order), else the widest one listed last; none without images or when the
// chosen image's url text is not a valid URL (no other image is tried).
std::optional<QUrl> artworkImageURL(const std::optional<QList<SpotifyImage>> &images, double size);

// Only web addresses are fetched: http and https. Any other scheme (file: among them) is
// never read, so the tile keeps its placeholder.
bool isFetchableArtworkURL(const QUrl &url);

// The address a tile loads: the chosen image when it may be fetched, else none.
std::optional<QUrl> artworkFetchURL(const std::optional<QList<SpotifyImage>> &images, double size);

} // namespace tw
