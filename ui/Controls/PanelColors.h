#pragma once
// The faceplate's shared colours: amber lettering and lamps, grey labels, hairlines and the
// focus ring.
#include <QColor>

namespace tw {

inline QColor srgb(double r, double g, double b, double alpha = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(alpha));
}
inline QColor whiteLevel(double w, double alpha = 1.0)
{
    return srgb(w, w, w, alpha);
}

// Amber lettering, display characters, lamp and knob accents, a selected button's border.
inline QColor panelAmber() { return srgb(0.84, 0.65, 0.38); }
// Lit lamps, a selected button's label, focus rings.
inline QColor panelAmberLit() { return srgb(0.97, 0.79, 0.5); }
// The dark end of amber gradients.
inline QColor panelAmberDark() { return srgb(0.45, 0.32, 0.16); }
// Ordinary labels and an unselected button's label.
inline QColor panelLabel() { return whiteLevel(0.86); }
inline QColor panelLabelSecondary() { return whiteLevel(0.62); }
// Captions and status lines.
inline QColor panelLabelTertiary() { return whiteLevel(0.42); }
// Hairline strokes.
inline QColor panelHairline() { return whiteLevel(1.0, 0.08); }
// The keyboard-focus ring of every control, kFocusRingWidth points wide: strong enough to stand
// at least 3:1 from what lies under it on every face of the app, the amber glow around a lit
// button and the device popover's light grey included, down to its smoothed edge pixels.
inline QColor focusRingColour() { return srgb(0.97, 0.79, 0.5, 0.9); }
inline constexpr double kFocusRingWidth = 2.0;

} // namespace tw
