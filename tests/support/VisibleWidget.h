#pragma once
// The visible button of a window that shows a given text, for tests and picture tools that press
// what a user would see.

#include <QString>
#include <QWidget>

namespace tw::test {

template <typename Button>
Button *named(QWidget &root, const QString &text)
{
    for (Button *b : root.findChildren<Button *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

} // namespace tw::test
