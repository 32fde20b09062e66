#pragma once
// The tray icon "Tonewick": a click opens the menu-bar panel ("Tonewick Panel", a frameless tool
// window, so that a screen reader finds it) next to the icon, and a click while it is open
// closes it, as do Escape and a click elsewhere. The context menu opens the window or
// settings, or quits. The icon is drawn light with a dark edge, readable on any panel.
#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QRect>

class QMenu;
class QSystemTrayIcon;

namespace tw {

class APIController;
class MenuBarView;
class ReceiverStore;

class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    MenuBarExtra(ReceiverStore &store, APIController &api, QObject *parent = nullptr);
    ~MenuBarExtra() override;

    // Whether the desktop offers a tray to put the icon in.
    static bool isTrayAvailable();

    void showIcon();
    QSystemTrayIcon &trayIcon() const { return *tray_; }
    QWidget &panel() const { return *panel_; }
    MenuBarView &view() const { return *view_; }

    // Opens the panel next to anchor (the icon's place on screen; an empty rectangle means
    // the cursor's), kept inside that screen's free area: with many scenes the scene list
    // scrolls rather than the panel running off the screen.
    void openPanel(const QRect &anchor = {});
    void togglePanel();

    // The tray icon: the receiver symbol in light grey inside a dark edge.
    static QIcon trayIconImage();

    // Where a panel of the given size goes next to anchor inside the screen's free area.
    static QRect panelGeometry(const QRect &anchor, const QSize &size, const QRect &available);

Q_SIGNALS:
    void openMainWindowRequested();
    void settingsRequested();
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placePanel();
    // The panel's size for its content, no taller than maximumHeight.
    QSize panelSize(int maximumHeight) const;

    QSystemTrayIcon *tray_;
    QRect anchor_;
    bool placing_ = false;
    // Since the panel last closed because it lost activation (a click on the icon does that
    // before the click itself arrives).
    QElapsedTimer closedByDeactivation_;
    QMenu *menu_;
    QWidget *panel_;
    MenuBarView *view_;
};

} // namespace tw
