#pragma once
// The two-position switch that chooses the zone the whole window controls: a button for each
// zone that has reported a status, in a dark capsule.
#include "ui/Controls/CanvasWidget.h"
#include "ui/Faceplate/InputRowModel.h"

#include <QList>

namespace tw {

class FaceplateButton;

class ZoneSwitch : public CanvasWidget {
    Q_OBJECT
public:
    static QSizeF canvasSizeHint(); // 256 x 56 and 3 of padding all round

    explicit ZoneSwitch(ReceiverStore &store, QWidget *parent = nullptr);

    const QList<FaceplateButton *> &buttons() const { return buttons_; }

protected:
    void paintCanvas(QPainter &painter) override;

private:
    void refresh();

    InputRowModel model_;
    QList<ZoneChoice> zones_;
    QList<FaceplateButton *> buttons_;
};

} // namespace tw
