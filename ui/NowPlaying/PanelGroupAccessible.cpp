/*
 * Registers an accessibility factory that presents the now-playing panel to screen readers as a
 * grouping, matched by class name.
 */
#include "ui/NowPlaying/PanelGroupAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace tw {
namespace {
QAccessibleInterface *groupFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("tw::NowPlayingPanel") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Grouping);
    // Null tells Qt to go on looking, so other widgets keep their usual interfaces.
    return nullptr;
}
} // namespace

void installPanelGroupAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(groupFactory);
        return true;
    }();
    (void)installed;
}

} // namespace tw
