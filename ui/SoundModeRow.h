#pragma once
// The faceplate's sound-program selector: the SOUND MODE title over a strip of favourite
// program buttons and a menu button listing every program of the zone.
#include "ui/CanvasWidget.h"
#include "ui/SoundModeRowModel.h"

class QMenu;

namespace tw {

class FaceplateButton;

class SoundModeRow : public CanvasWidget {
    Q_OBJECT
public:
    static constexpr double kCanvasHeight = 16.0 + 22.0 + 80.0; // title, spacing, strip

    explicit SoundModeRow(ReceiverStore &store, QWidget *parent = nullptr);

    const QList<FaceplateButton *> &favouriteButtons() const { return favourites_; }
    FaceplateButton &moreButton() const { return *more_; }
    QMenu &moreMenu() const { return *menu_; }

protected:
    void paintCanvas(QPainter &painter) override;
    void canvasLayoutChanged() override;

private:
    void refresh();
    void placeButtons();

    SoundModeRowModel model_;
    SoundModeRowState state_;
    bool built_ = false;
    QList<FaceplateButton *> favourites_;
    FaceplateButton *more_;
    QMenu *menu_;
};

} // namespace tw
