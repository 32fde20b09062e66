#pragma once
// The Spotify browser's accent colour (the display's default amber), at an opacity.
#include "store/AlbumArtTint.h"

namespace tw {

inline QColor browserAccent(double alpha = 1.0)
{
    QColor colour = defaultDisplayTint();
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace tw
