#pragma once
// The settings window: a plain top-level window around SettingsView; Escape and Ctrl+W close it.
#include <QWidget>

namespace tw {

class APIController;
class ReceiverStore;
class SettingsView;
class SpotifyStore;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    SettingsWindow(ReceiverStore &store, APIController &api, SpotifyStore &spotify,
                   QWidget *parent = nullptr);

    SettingsView &view() const { return *view_; }
    // Shows the window, or raises it when it is already open; the focus starts at the form's
    // first control.
    void present();

private:
    SettingsView *view_;
};

} // namespace tw
