#pragma once
// The settings window's content: one grouped form, 420 wide, scrolling when it is taller than
// the window, its sections in order: "Receiver", "Display", "Spotify", "Safety", "API",
// "Scenes", "Startup". Each section reads and writes its own source.
#include <QScrollArea>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace tw {

class APIController;
class APISettingsSection;
class LoginItemModel;
class LoginItemSection;
class MaxVolumeStepper;
class ReceiverDiscoverySection;
class ReceiverStore;
class ScenesSettingsSection;
class SpotifyStore;
class UnsavedSettingsModel;

inline constexpr int kSettingsFormWidth = 420;
inline constexpr auto kMaxVolumeFootnote = "The app never sends a volume above this level.";

class SettingsView : public QScrollArea {
    Q_OBJECT
public:
    SettingsView(ReceiverStore &store, APIController &api, SpotifyStore &spotify,
                 QWidget *parent = nullptr);

    ReceiverDiscoverySection &receiverSection() const { return *receiver_; }
    QCheckBox &frontPanelBox() const { return *frontPanel_; }
    // Names the settings that could not be saved and hold for this run only; hidden while
    // there are none.
    QLabel &saveProblemLabel() const { return *saveProblem_; }
    MaxVolumeStepper &maxVolumeStepper() const { return *maxVolume_; }
    APISettingsSection &apiSection() const { return *api_; }
    ScenesSettingsSection &scenesSection() const { return *scenes_; }
    LoginItemSection &loginItemSection() const { return *loginItem_; }
    // The form's first control (the receiver's address), where the keyboard starts.
    QWidget &firstControl() const;

private:
    QWidget *displaySection(ReceiverStore &store);
    QWidget *safetySection(ReceiverStore &store);

    QVBoxLayout *form_;
    QLabel *saveProblem_ = nullptr;
    UnsavedSettingsModel *unsaved_ = nullptr;
    ReceiverDiscoverySection *receiver_;
    QCheckBox *frontPanel_ = nullptr;
    MaxVolumeStepper *maxVolume_ = nullptr;
    APISettingsSection *api_;
    ScenesSettingsSection *scenes_;
    LoginItemModel *loginItemModel_;
    LoginItemSection *loginItem_;
};

} // namespace tw
