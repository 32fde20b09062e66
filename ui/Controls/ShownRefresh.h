#pragma once
// Runs a view's refresh at most once per turn of the event loop, and only while the view is
// shown. Notifications that arrive while it is shown are gathered and answered by one refresh
// later in the same turn, before the view paints; while it is hidden they cost nothing but a
// flag, and the view refreshes once when it is shown again, before its first paint. Controls
// that step on from their value keep the store's answer to their own proposal meanwhile (see
// KnobControl), so a burst of input within one turn keeps every step.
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
    void runPosted();
    void refreshNow();

    QWidget *view_;
    Gate gate_;
    std::function<void()> refresh_;
    bool stale_ = false;  // a change arrived that no refresh has shown yet
    bool posted_ = false; // a refresh is on its way later in this turn of the event loop
};

} // namespace tw
