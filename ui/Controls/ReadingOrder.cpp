#include "ui/Controls/ReadingOrder.h"

#include <QApplication>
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
// left to right; a tall widget's row takes in what lies beside it.
QList<QWidget *> inRows(QList<QWidget *> siblings)
{
    std::stable_sort(siblings.begin(), siblings.end(), [](const QWidget *a, const QWidget *b) {
        return a->geometry().top() < b->geometry().top();
    });
    QList<QWidget *> ordered;
    for (qsizetype start = 0; start < siblings.size();) {
        int bottom = siblings[start]->geometry().bottom();
        qsizetype end = start + 1;
        while (end < siblings.size() && siblings[end]->geometry().top() < bottom) {
            bottom = std::max(bottom, siblings[end]->geometry().bottom());
            ++end;
        }
        QList<QWidget *> row = siblings.mid(start, end - start);
        std::stable_sort(row.begin(), row.end(), [](const QWidget *a, const QWidget *b) {
            if (a->geometry().left() != b->geometry().left())
                return a->geometry().left() < b->geometry().left();
            return a->geometry().top() < b->geometry().top();
        });
        ordered += row;
        start = end;
    }
    return ordered;
}

void collect(const QWidget &parent, const QWidget &root, QList<QWidget *> &out)
{
    QList<QWidget *> shown;
    for (QWidget *child : parent.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child->isVisibleTo(&root))
            shown.append(child);
    for (QWidget *child : inRows(shown)) {
        if (isStop(*child))
            out.append(child);
        collect(*child, root, out);
    }
}
} // namespace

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
