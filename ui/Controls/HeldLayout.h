#pragma once
// Holds a widget's layout while many children are added and shown at once. Each child's show
// lays out its parent again at once, so showing k children of a list of n would cost k·n;
// held, the list is laid out once, when the request its change posted comes, before the next
// paint.
#include <QLayout>
#include <QWidget>

namespace tw {

class HeldLayout {
public:
    explicit HeldLayout(QWidget &widget) : layout_(widget.layout())
    {
        if (layout_)
            layout_->setEnabled(false);
    }
    ~HeldLayout()
    {
        if (layout_)
            layout_->setEnabled(true);
    }
    HeldLayout(const HeldLayout &) = delete;
    HeldLayout &operator=(const HeldLayout &) = delete;

private:
    QLayout *layout_;
};

} // namespace tw
