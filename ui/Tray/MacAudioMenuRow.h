#pragma once
// The computer-audio row of the tray panel: the title (elided) with the AirPlay symbol, the subtitle
// wrapped onto as many lines as it needs, and a text button per action (then "Sound
// Settings…" when offered). Shows nothing while there is no presentation.
#include "ui/NowPlaying/MacAudioPresentation.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace tw {

class ElidedLabel;
class HardwareButton;
class ReceiverStore;

class MacAudioMenuRow : public QWidget {
    Q_OBJECT
public:
    explicit MacAudioMenuRow(ReceiverStore &store, QWidget *parent = nullptr);

    const std::optional<MacAudioPresentation> &presentation() const { return presentation_; }
    QList<HardwareButton *> buttons() const { return buttons_; }

private:
    void refresh();

    ReceiverStore &store_;
    std::optional<MacAudioPresentation> presentation_;
    QLabel *symbol_;
    ElidedLabel *title_;
    QLabel *subtitle_;
    QHBoxLayout *buttonRow_;
    QList<HardwareButton *> buttons_;
};

} // namespace tw
