#include "ui/Controls/WindowWideMenu.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace tw {
namespace {

// The application's style, with each item of the menu it is set on no wider than the menu's
// maximum width allows, and an item's text elided with "…" to the room its item has.
class WidthBoundMenuStyle : public QProxyStyle {
public:
    // On a fresh copy of the application's style (a proxy owns its base).
    WidthBoundMenuStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuItem && widget && widget->maximumWidth() < QWIDGETSIZE_MAX)
            s.setWidth(std::min(s.width(), itemRoom(*widget, option)));
        return s;
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element != CE_MenuItem || !item || item->text.isEmpty()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // What the item draws around its whole text (check mark, icon, margins; measured with
        // the text, as a style may give an item a least width); an item narrower than that and
        // its whole text shows its text elided to the rest.
        const QFontMetrics metrics(item->font);
        const int textWidth = metrics.horizontalAdvance(item->text);
        const int chrome =
            QProxyStyle::sizeFromContents(CT_MenuItem, item, QSize(textWidth, item->rect.height()), widget).width() - textWidth;
        if (item->rect.width() >= chrome + textWidth) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem fitted(*item);
        fitted.text = metrics.elidedText(item->text, Qt::ElideRight, std::max(0, item->rect.width() - chrome));
        QProxyStyle::drawControl(element, &fitted, painter, widget);
    }

    // A menu taller than the screen scrolls instead of spreading into columns side by side,
    // which would make it wider again.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    // The widest item that leaves the menu's frame and margins within its maximum width.
    int itemRoom(const QWidget &menu, const QStyleOption *option) const
    {
        const int frame = pixelMetric(PM_MenuPanelWidth, option, &menu);
        const int margin = pixelMetric(PM_MenuHMargin, option, &menu);
        const QMargins contents = menu.contentsMargins();
        const int around = QProxyStyle::sizeFromContents(CT_Menu, option, QSize(0, 0), &menu).width();
        return std::max(0, menu.maximumWidth() - 2 * (frame + margin) - contents.left() - contents.right() - around);
    }
};
// Moves the menu, once it is placed, to the left as far as needed (and possible) for it to end
// where owner's window ends.
class KeepInWindow : public QObject {
public:
    KeepInWindow(QMenu &menu, const QWidget &owner) : QObject(&menu), owner_(&owner) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *menu = qobject_cast<QMenu *>(watched);
        if (event->type() == QEvent::Show && menu && owner_) {
            const QWidget *window = owner_->window();
            const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
            const int x = std::max(area.left(), std::min(menu->x(), area.right() + 1 - menu->width()));
            if (x != menu->x())
                menu->move(x, menu->y());
        }
        return false;
    }

private:
    QPointer<const QWidget> owner_;
};
} // namespace

void keepMenuWithinWindow(QMenu &menu, const QWidget &owner)
{
    auto *style = new WidthBoundMenuStyle;
    style->setParent(&menu);
    menu.setStyle(style);
    menu.installEventFilter(new KeepInWindow(menu, owner));
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, owner = QPointer<const QWidget>(&owner)] {
        if (!owner)
            return;
        // A window may reach beyond its screen; the menu stays on the screen too.
        const QScreen *screen = owner->screen();
        const int width = std::min(owner->window()->width(), screen ? screen->availableGeometry().width() : QWIDGETSIZE_MAX);
        if (width == menu.maximumWidth())
            return;
        menu.setMaximumWidth(width);
        // The menu measures its items again only after a change of style or font.
        QEvent changed(QEvent::StyleChange);
        QApplication::sendEvent(&menu, &changed);
    });
}

} // namespace tw
