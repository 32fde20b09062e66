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
    // Lives as a child of view; refresh is called with the view shown.
    ShownRefresh(QWidget *view, std::function<void()> refresh);

    // Something the view shows may have changed.
    void request();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *view_;
    std::function<void()> refresh_;
    bool stale_ = false; // a change arrived while hidden
};

} // namespace tw
