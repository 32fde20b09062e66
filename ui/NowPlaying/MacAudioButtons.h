#pragma once
// The large capsule buttons of the computer-audio session in the now-playing panel: one per
// action of the presentation, then "Sound Settings…" when offered; stacked at their natural
// size, aligned to the trailing edge, 12 points apart.
#include "ui/NowPlaying/MacAudioPresentation.h"

#include <QColor>
#include <QWidget>

namespace tw {

class PanelButton;
class ReceiverStore;

class MacAudioButtons : public QWidget {
    Q_OBJECT
public:
    explicit MacAudioButtons(ReceiverStore &store, QWidget *parent = nullptr);

    void setPresentation(const MacAudioPresentation &presentation, const QColor &tint, double scale);
    QList<PanelButton *> buttons() const { return buttons_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    ReceiverStore &store_;
    std::optional<MacAudioPresentation> presentation_;
    double scale_ = 1.0;
    QList<PanelButton *> buttons_;
};

} // namespace tw
