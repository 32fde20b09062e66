#pragma once
// What a screen reader does with a control through Qt's accessibility bridge: the one action
// AT-SPI offers on a checkable button is "toggle", which flips the checked state without a click.
#include <QAccessible>
#include <QAccessibleActionInterface>

#include <gtest/gtest.h>

namespace tw::test {

// Runs the control's toggle action; fails the test when the control offers none.
inline void screenReaderToggle(QObject &control)
{
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(&control);
    ASSERT_TRUE(reader && reader->actionInterface());
    ASSERT_TRUE(reader->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    reader->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

} // namespace tw::test
