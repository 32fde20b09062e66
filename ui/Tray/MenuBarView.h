#pragma once
// The tray panel: the selected zone's everyday controls without the main window (zone choice,
// status, power, mute, capped volume, input, saved scenes, the computer-audio row, the API's
// state) and the ways into the main window and settings. Shown while the store is idle it
// starts the store (never in a test run); each time it is shown it reloads the scene list.
#include "ui/Controls/BrushedMetalBackground.h"
#include "ui/Tray/MenuBarModel.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tw {

class APIController;
class ElidedComboBox;
class ElidedLabel;
class HardwareButton;
class MacAudioMenuRow;
class PanelDivider;
class ReceiverStore;
class SceneListModel;
class StoreStartTask;
class VolumeSlider;

class MenuBarView : public BrushedMetalBackground {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;

    MenuBarView(ReceiverStore &store, APIController &api, QWidget *parent = nullptr);

    const MenuBarState &state() const { return state_; }
    QString apiText() const;
    int startRuns() const;

    HardwareButton &powerButton() const { return *power_; }
    HardwareButton &muteButton() const { return *mute_; }
    VolumeSlider &volumeSlider() const { return *volume_; }
    ElidedComboBox &inputPicker() const { return *input_; }
    ElidedLabel &titleLabel() const { return *title_; }
    QList<HardwareButton *> zoneButtons() const { return zoneButtons_; }
    QList<HardwareButton *> sceneButtons() const { return sceneButtons_; }
    MacAudioMenuRow &macAudioRow() const { return *macAudio_; }

Q_SIGNALS:
    void openMainWindowRequested();
    void settingsRequested();
    void quitRequested();

protected:
    // Tab goes through the panel in reading order.
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void rebuildZones();
    void insertSceneButtons(int first, int last);
    void removeSceneButtons(int first, int last);
    void rebuildInputs();

    ReceiverStore &store_;
    APIController &api_;
    MenuBarState state_;
    bool firstRefresh_ = true;
    ElidedLabel *title_;
    QHBoxLayout *zoneRow_;
    QList<HardwareButton *> zoneButtons_;
    QLabel *statusLine_;
    HardwareButton *power_;
    HardwareButton *mute_;
    QWidget *volumeBlock_;
    VolumeSlider *volume_;
    QLabel *readout_;
    QLabel *capLine_;
    ElidedComboBox *input_;
    QWidget *scenesBlock_;
    QVBoxLayout *sceneList_;
    SceneListModel *sceneModel_;
    QWidget *sceneContent_ = nullptr;
    QList<HardwareButton *> sceneButtons_;
    QLabel *sceneMessage_;
    MacAudioMenuRow *macAudio_;
    PanelDivider *macAudioDivider_;
    QLabel *apiLabel_;
    StoreStartTask *startTask_;
};

} // namespace tw
