#pragma once
// Symbol images by name: each symbol name the views use maps to a bundled SVG of our own
// (ui/icons, CC0), drawn in one colour and tinted on request.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace tw {

class IconRegistry {
public:
    static bool hasSymbol(const QString &name);
    static QStringList symbolNames();
    // The symbol drawn in colour at size x size device-independent pixels; a null pixmap
    // for a name the registry does not know (logged once per name).
    static QPixmap pixmap(const QString &name, int size, const QColor &colour,
                          qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString &name, const QColor &colour = Qt::black);
};

} // namespace tw
