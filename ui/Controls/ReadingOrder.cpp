#include "ui/Controls/ReadingOrder.h"

#include <QApplication>
#include <QRectF>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace tw {
namespace {

bool isStop(const QWidget &widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) && widget.isEnabled() && !widget.focusProxy();
}

// Siblings in rows (widgets whose heights overlap share a row), rows top to bottom, each row
// left to right; a tall widget's row takes in what lies beside it. where gives each one's place.
QList<QWidget *> inRows(QList<QWidget *> siblings, const PlaceOf &where)
{
    std::stable_sort(siblings.begin(), siblings.end(), [&](const QWidget *a, const QWidget *b) {
        return where(*a).top() < where(*b).top();
    });
    QList<QWidget *> ordered;
    for (qsizetype start = 0; start < siblings.size();) {
        double bottom = where(*siblings[start]).bottom();
        qsizetype end = start + 1;
        while (end < siblings.size() && where(*siblings[end]).top() < bottom) {
            bottom = std::max(bottom, where(*siblings[end]).bottom());
            ++end;
        }
        QList<QWidget *> row = siblings.mid(start, end - start);
        std::stable_sort(row.begin(), row.end(), [&](const QWidget *a, const QWidget *b) {
            if (where(*a).left() != where(*b).left())
                return where(*a).left() < where(*b).left();
            return where(*a).top() < where(*b).top();
        });
        ordered += row;
        start = end;
    }
    return ordered;
}

// The geometry with QRect's inclusive bottom edge, so that widgets that only touch keep to
// their own rows.
QRectF geometryOf(const QWidget &widget)
{
    const QRect g = widget.geometry();
    return QRectF(g.left(), g.top(), g.width(), g.bottom() - g.top());
}

void collect(const QWidget &parent, const QWidget &root, QList<QWidget *> &out)
{
    QList<QWidget *> shown;
    for (QWidget *child : parent.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child->isVisibleTo(&root))
            shown.append(child);
    for (QWidget *child : inRows(shown, geometryOf)) {
        if (isStop(*child))
            out.append(child);
        collect(*child, root, out);
    }
}
} // namespace

void stackInReadingOrder(QWidget &parent, const PlaceOf &where)
{
    QList<QWidget *> shown;
    for (QWidget *child : parent.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child->isVisibleTo(&parent))
            shown.append(child);
    // Raising moves a child to the end of the list: each in turn leaves them in order.
    for (QWidget *child : inRows(shown, where ? where : PlaceOf(geometryOf)))
        child->raise();
}

QList<QWidget *> readingOrder(const QWidget &root)
{
    QList<QWidget *> out;
    collect(root, root, out);
    return out;
}

bool focusInReadingOrder(QWidget &root, bool next)
{
    const QList<QWidget *> stops = readingOrder(root);
    if (stops.isEmpty())
        return false;
    QWidget *focused = QApplication::focusWidget();
    qsizetype at = -1;
    for (QWidget *w = focused; w && at < 0; w = w->parentWidget())
        at = stops.indexOf(w);
    qsizetype to = 0;
    if (at < 0)
        to = next ? 0 : stops.size() - 1;
    else
        to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    QWidget *target = stops[to];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget *w = target->parentWidget(); w && w != &root; w = w->parentWidget())
        if (auto *scroller = qobject_cast<QScrollArea *>(w))
            scroller->ensureWidgetVisible(target);
    return true;
}

} // namespace tw
