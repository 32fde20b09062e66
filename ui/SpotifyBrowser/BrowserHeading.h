#pragma once
// The browser's tracked capitals over a group (the sheet's "SPOTIFY", the sidebar's
// "PLAYLISTS", the device picker's "PLAY ON"): plain text, read by screen readers as shown.
#include <QString>

class QLabel;
class QWidget;

namespace tw {

QLabel *trackedHeading(const QString &text, QWidget *parent);

} // namespace tw
