#pragma once
// Runs a view's refresh only while the view is shown. A notification that arrives while it is
// hidden costs nothing but a flag; when the view is shown again it refreshes once, before it
// paints. While shown, a notification refreshes at once: the controls propose a value to the
// store and take the next input's starting point from what the refresh shows.
#include <QObject>

#include <functional>

class QWidget;

namespace tw {

class ShownRefresh : public QObject {
    Q_OBJECT
public:
    // Whose visibility counts: the view's own, or, for a view that hides itself when it has
    // nothing to show (and must still hear when it has), the widget it sits in.
    enum class Gate { view, container };
    // Lives as a child of view; refresh is called with the view (or its container) shown.
    ShownRefresh(QWidget *view, std::function<void()> refresh, Gate gate = Gate::view);

    // Something the view shows may have changed.
    void request();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isShown() const;
    QWidget *watched() const;

    QWidget *view_;
    Gate gate_;
    std::function<void()> refresh_;
    bool stale_ = false; // a change arrived while hidden
};

} // namespace tw
