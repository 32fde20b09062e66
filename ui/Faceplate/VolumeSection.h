#pragma once
// The volume block of the faceplate: the VOLUME caption, the large knob with its lit dB
// readout, and the caption with the user's volume cap.
#include "ui/Controls/CanvasPaint.h"
#include "ui/Controls/CanvasWidget.h"
#include "ui/Faceplate/VolumeSectionModel.h"

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QString>

#include <optional>

namespace tw {

class KnobControl;

class VolumeSection : public CanvasWidget {
    Q_OBJECT
public:
    // Its size in canvas points; the knob's focus ring takes kSideMargin on either side.
    static QSizeF canvasSizeHint();
    static constexpr double kSideMargin = 6.0;

    explicit VolumeSection(ReceiverStore &store, QWidget *parent = nullptr);

    KnobControl &knob() const { return *knob_; }
    const VolumeSectionState &state() const { return state_; }

protected:
    void paintCanvas(QPainter &painter) override;

private:
    // The readout's fonts for a device and what is measured of them, kept while the device's
    // resolution and the application's font stay the same.
    struct ReadoutFonts {
        double dpi = 0.0;
        QFont base;
        QFont number;
        QFont muted;
        double rowHeight = 0.0;
        double numberAscent = 0.0;
        KeptLine unit;
        double unitAscent = 0.0;
        double unitHeight = 0.0;
        double mutedHeight = 0.0;
        QHash<QString, KeptLine> numbers; // a few hundred at most, one a half decibel
    };
    // The lit readout of state_ laid out in the knob's square (canvas points).
    struct Readout {
        KeptLine number;
        QRectF numberRect;
        QRectF unitRect;
        QRectF mutedRect;
        QRectF reach; // all it paints, glow included
    };

    void refresh();
    ReadoutFonts &readoutFonts(const QPaintDevice *device) const;
    Readout readout(const QRectF &square, const QPaintDevice *device) const;
    void paintReadout(QPainter &painter, const QRectF &square) const;

    VolumeSectionModel model_;
    VolumeSectionState state_;
    KnobControl *knob_;
    mutable std::optional<ReadoutFonts> fonts_;
};

} // namespace tw
