/*
 * Finds bundled SVG symbols by name and renders them as tinted pixmaps. pixmap asks hasSymbol
 * first, and icon collects pixmaps of several sizes, so an unknown name ends as a null result in
 * both. Finished pixmaps stay in a static cache shared by all callers.
 */
#include "ui/Controls/IconRegistry.h"

#include "ui/UiLogging.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <cmath>

// Kept outside the namespace because Q_INIT_RESOURCE declares a function where it is expanded, and
// inside tw that declaration would not match the real one.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace tw {
namespace {
const QString kPrefix = QStringLiteral(":/tonewick/icons/");
// Counts pixmaps, not bytes: each is inserted at QCache's default cost of 1.
constexpr int kKeptPixmaps = 256;

void ensureResources()
{
    static const bool loaded = [] {
        initIconResources();
        return true;
    }();
    (void)loaded;
}

QString pathFor(const QString &name)
{
    return kPrefix + name + QStringLiteral(".svg");
}
} // namespace

bool IconRegistry::hasSymbol(const QString &name)
{
    ensureResources();
    // Names are a closed set; refuse anything that could walk out of the icon folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return false;
    return QFile::exists(pathFor(name));
}

QStringList IconRegistry::symbolNames()
{
    ensureResources();
    QStringList names;
    const QStringList files = QDir(kPrefix).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        names << file.chopped(4);
    return names;
}

QPixmap IconRegistry::pixmap(const QString &name, int size, const QColor &colour,
                             qreal devicePixelRatio)
{
    if (!hasSymbol(name)) {
        static QSet<QString> reported;
        if (!reported.contains(name)) {
            reported.insert(name);
            qCWarning(lcUi, "No icon for the symbol \"%s\"", qUtf8Printable(name));
        }
        return {};
    }
    if (size <= 0)
        return {};
    // Views ask for the same few symbols on every paint: each drawing is made once.
    static QCache<QString, QPixmap> made(kKeptPixmaps);
    // Size, colour with its alpha, and screen ratio all enter the key, since each changes the
    // pixels.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(quint64(colour.rgba64()), 0, 16).arg(devicePixelRatio);
    if (const QPixmap *kept = made.object(key))
        return *kept;
    QSvgRenderer renderer(pathFor(name));
    // Rounded up so a fractional ratio cuts nothing off: size 14 at ratio 1.25 is 17.5, so 18
    // pixels.
    const int pixels = int(std::ceil(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // Keep the drawing's coverage, replace its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(0, 0, pixels, pixels), colour);
    }
    // Set only after drawing, so the rendering above works in plain pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // The cache owns this copy and may drop it at a later insert, so callers get a pixmap by
    // value.
    made.insert(key, new QPixmap(pixmap));
    return pixmap;
}

QIcon IconRegistry::icon(const QString &name, const QColor &colour)
{
    QIcon result;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        const QPixmap p = pixmap(name, size, colour);
        if (p.isNull())
            return {};
        result.addPixmap(p);
    }
    return result;
}

} // namespace tw
