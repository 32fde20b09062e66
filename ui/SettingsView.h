#pragma once
// The settings window's content: the receiver, the volume cap, the front-panel switch, the
// local API's state and the Spotify sign-in, each following its source live. The settings
// sections replace it as they are built.
#include "ui/BrushedMetalBackground.h"

class QCheckBox;
class QLabel;

namespace tw {

class APIController;
class ReceiverSection;
class ReceiverStore;
class SpotifyStore;
class StoreSummaryModel;

class SettingsView : public BrushedMetalBackground {
    Q_OBJECT
public:
    SettingsView(ReceiverStore &store, APIController &api, SpotifyStore &spotify,
                 QWidget *parent = nullptr);

    QString receiverText() const;
    QString apiText() const;
    QString spotifyText() const;
    QCheckBox &frontPanelBox() const { return *frontPanel_; }
    ReceiverSection &receiverSection() const { return *receiverSection_; }

private:
    void refreshTexts();

    ReceiverStore &store_;
    APIController &api_;
    SpotifyStore &spotify_;
    StoreSummaryModel *model_;
    QLabel *receiver_;
    QLabel *status_;
    QLabel *maxVolume_;
    QLabel *apiState_;
    QLabel *spotifyState_;
    QCheckBox *frontPanel_;
    ReceiverSection *receiverSection_;
};

} // namespace tw
