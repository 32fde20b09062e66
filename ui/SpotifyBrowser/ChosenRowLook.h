#pragma once
// The amber frame of the browser's chosen row (the selected sidebar row, the target device):
// a rounded rectangle filled with amber and stroked inside its edge in stronger amber, and the
// rows' lettering, semibold on the chosen row.
#include "ui/Controls/PanelColors.h"

#include <QFont>

namespace tw {

inline constexpr double kChosenRowRadius = 6;
inline QColor chosenRowFill() { return srgb(0.84, 0.65, 0.38, 0.14); }   // panelAmber at 0.14
inline QColor chosenRowStroke() { return srgb(0.84, 0.65, 0.38, 0.6); }  // panelAmber at 0.6

inline QFont chosenRowFont(bool chosen)
{
    QFont font;
    font.setPixelSize(14);
    font.setWeight(chosen ? QFont::DemiBold : QFont::Normal);
    return font;
}

} // namespace tw
