/*
 * Creates the faceplate's controls as children, places them on the canvas and paints what lies
 * around them: header, caption, dividers and footer. A store notification runs refresh, which
 * derives a new state, stops if it equals the last one, and otherwise hands it to the status line
 * and asks for a repaint. arrange runs on the first pass and when the sound modes appear or
 * vanish; it fills layout_, from which both the children's rectangles and the paint methods take
 * their places. An empty layout_.footer means that nothing has been arranged yet.
 */
#include "ui/Faceplate/Faceplate.h"

#include "store/ReceiverStore.h"
#include "ui/Controls/CanvasPaint.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Faceplate/InputRow.h"
#include "ui/Controls/PanelColors.h"
#include "ui/Controls/PanelDivider.h"
#include "ui/Controls/PlainToolTip.h"
#include "ui/Faceplate/PowerMuteColumn.h"
#include "ui/Faceplate/SignalStrip.h"
#include "ui/Faceplate/SoundModeRow.h"
#include "ui/Faceplate/SoundPanel.h"
#include "ui/StoreWatch.h"
#include "ui/Faceplate/VolumeSection.h"
#include "ui/Faceplate/ZoneSwitch.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tw {
namespace {
const TextStyle kBrand{36.0, QFont::ExtraBold, -0.5};
const TextStyle kSeries{26.0, QFont::Normal, 3.0};
const TextStyle kModel{24.0, QFont::Normal, 1.0};
const TextStyle kClass{12.0, QFont::Medium, 1.6};
const TextStyle kFooterLeading{15.0, QFont::Normal, 2.4};
const TextStyle kStatus{12.0, QFont::Medium};
const TextStyle kFooterTrailing{20.0, QFont::Normal, 3.0};
// This top padding and the row height below add up to 14 + 43 = 57, the header height in
// FaceplateLayout.cpp, so these numbers must change together.
constexpr double kBrandTop = 14.0;
constexpr double kBrandRowHeight = 43.0;
constexpr double kMarkSize = 34.0;
constexpr double kMarkSpacing = 10.0;
constexpr double kBrandSpacing = 26.0;
const QString kFooterLeadingText = QStringLiteral("NATURAL SOUND  AV RECEIVER");
const QString kSeriesText = QStringLiteral("AVENTAGE");
// What a part may paint beyond its rectangle (an antialiased edge, the brand's hairline).
constexpr double kPartMargin = 4.0;

QColor brandGrey()
{
    return whiteLevel(0.92);
}

// The dark glass the now-playing panel lies in until one is placed there.
class NowPlayingSlot : public CanvasWidget {
public:
    using CanvasWidget::CanvasWidget;

protected:
    void paintCanvas(QPainter &painter) override
    {
        // Any direct child widget counts as the panel, a hidden one too, since findChildren does
        // not look at visibility.
        if (!findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
            return;
        const QRectF rect(QPointF(0, 0), canvasSize());
        QPainterPath body;
        body.addRoundedRect(rect, 14.0, 14.0);
        QLinearGradient glass(rect.topLeft(), rect.bottomRight());
        glass.setColorAt(0.0, whiteLevel(0.06));
        glass.setColorAt(1.0, whiteLevel(0.02));
        painter.fillPath(body, glass);
        painter.setPen(QPen(panelHairline(), 1.0));
        painter.drawPath(body);
    }
};

// The footer's status line: one line, red when the connection failed, the last error as its
// tooltip; a screen reader reads it by its name and hears the detail of the state it shows
// as its description.
class StatusText : public CanvasWidget {
public:
    using CanvasWidget::CanvasWidget;

    // The whole status line becomes the accessible name, so a screen reader gets the full text
    // even where the drawn one is elided.
    void setState(const FaceplateState &state)
    {
        text_ = state.statusLine;
        failed_ = state.failed;
        setAccessibleName(text_);
        setPlainToolTip(*this, state.lastError.value_or(QString()));
        // Set only when it differs, so that an unchanged description sends no accessibility event.
        if (accessibleDescription() != state.statusDetail)
            setAccessibleDescription(state.statusDetail);
        update();
    }

protected:
    void paintCanvas(QPainter &painter) override
    {
        const QFont font = canvasFont(kStatus, painter.device());
        painter.setFont(font);
        painter.setPen(failed_ ? srgb(1.0, 0.27, 0.23, 0.8) : panelLabelTertiary());
        const QRectF rect(QPointF(0, 0), canvasSize());
        // Elided by hand before drawing, because drawText on a single line would cut a long text
        // off without a "…".
        const QString shown = QFontMetricsF(font).elidedText(text_, Qt::ElideRight, rect.width());
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }

private:
    QString text_;
    bool failed_ = false;
};
} // namespace

Faceplate::Faceplate(ReceiverStore &store, QWidget *parent)
    : CanvasWidget(parent),
      store_(store),
      nowPlaying_(new NowPlayingSlot(this)),
      strip_(new SignalStrip(store, this)),
      volume_(new VolumeSection(store, this)),
      powerMute_(new PowerMuteColumn(store, this)),
      inputRow_(new InputRow(store, this)),
      zoneSwitch_(new ZoneSwitch(store, this)),
      soundModes_(new SoundModeRow(store, this)),
      soundPanel_(new SoundPanel(store, this)),
      status_(new StatusText(this))
{
    setObjectName(QStringLiteral("faceplate"));
    nowPlaying_->setObjectName(QStringLiteral("nowPlayingSlot"));
    status_->setObjectName(QStringLiteral("statusLine"));
    setCanvasRect(QRectF(QPointF(0, 0), kCanvasSize));
    watchStore(store, this, [this] { refresh(); });
    // On this first pass layout_ is still empty, so the parts get arranged even if the derived
    // state equals a default-constructed one.
    refresh();
}

void Faceplate::refresh()
{
    FaceplateState next = faceplateState(store_);
    // A store notification that changes nothing drawn here repaints nothing: the local API's
    // status reads notify many times a second.
    if (next == state_ && !layout_.footer.isEmpty())
        return;
    // Compared before state_ is overwritten, as it still holds the previous state here. The
    // arranging itself comes after the assignment, because arrange reads the new showsSoundModes
    // from state_.
    const bool rearrange = next.showsSoundModes != state_.showsSoundModes || layout_.footer.isEmpty();
    state_ = std::move(next);
    // status_ is declared as a CanvasWidget but created as a StatusText in the constructor and not
    // replaced later, which is what makes this static cast valid.
    static_cast<StatusText *>(status_)->setState(state_);
    if (rearrange)
        arrange();
    update();
}

void Faceplate::arrange()
{
    layout_ = faceplateLayout(state_.showsSoundModes);
    nowPlaying_->setCanvasRect(layout_.nowPlaying);
    strip_->placeStrip(layout_.signalStrip);
    volume_->setCanvasRect(layout_.volumeSection);
    powerMute_->setCanvasRect(layout_.powerMuteColumn);
    inputRow_->setCanvasRect(layout_.inputRow);
    zoneSwitch_->setCanvasRect(layout_.zoneSwitch);
    // Without sound modes the layout leaves soundModeRow a null rectangle, so the row is hidden
    // and keeps whatever rectangle it had.
    soundModes_->setVisible(state_.showsSoundModes);
    if (state_.showsSoundModes)
        soundModes_->setCanvasRect(layout_.soundModeRow);
    soundPanel_->setCanvasRect(layout_.soundPanel);
    // The status line stands midway between the footer's end texts.
    const double leading = textWidth(canvasFont(kFooterLeading, this), kFooterLeadingText);
    // Both end texts are measured with the same styles and strings that paintFooter draws them
    // with; a change there must be made here too, or the status line could run into them.
    const double trailing = textWidth(canvasFont(kFooterTrailing, this), kSeriesText);
    const double gap = 16.0;
    const QRectF footer = layout_.footer;
    // Two gaps are kept on each side. With a footer 1448 wide from x = 44 and end texts of 300 and
    // 200, the room is 1448 - 300 - 200 - 64 = 884; the status line runs from 376 to 1260, which
    // is 32 away from the text on either side.
    const double room = footer.width() - leading - trailing - 4 * gap;
    // End texts wider than the footer would give a negative room; the status line then gets no
    // width instead of an inverted rectangle.
    const double statusWidth = std::max(0.0, room);
    status_->setCanvasRect(QRectF(footer.left() + leading + 2 * gap, footer.top(), statusWidth, footer.height()));
    // Done after the rectangles are set, as those are in canvas units and need the current scale
    // to become places on the screen.
    applyScale(canvasScale());
}

void Faceplate::paintCanvas(QPainter &painter)
{
    // Each part is painted only where the paint reaches it: a control that changes (the
    // volume knob on every push event) repaints the faceplate under it and nothing more.
    if (isExposed(layout_.header, kPartMargin))
        paintHeader(painter);
    if (isExposed(layout_.topDivider, kPartMargin))
        paintDivider(painter, layout_.topDivider);
    if (isExposed(layout_.inputCaption, kPartMargin))
        drawSectionTitle(painter, layout_.inputCaption, QStringLiteral("Input"));
    if (isExposed(layout_.inputDivider, kPartMargin))
        paintVerticalDivider(painter, layout_.inputDivider);
    if (isExposed(layout_.bottomDivider, kPartMargin))
        paintDivider(painter, layout_.bottomDivider);
    // The flag is tested first because soundDivider is a null rectangle while the sound modes are
    // not shown.
    if (state_.showsSoundModes && isExposed(layout_.soundDivider, kPartMargin))
        paintVerticalDivider(painter, layout_.soundDivider);
    if (isExposed(layout_.footer, kPartMargin))
        paintFooter(painter);
}

void Faceplate::paintHeader(QPainter &painter)
{
    const QRectF header = layout_.header;
    // Brand group: mark and YAMAHA, a hairline, AVENTAGE; vertically centred in its row.
    const double rowTop = header.top() + kBrandTop;
    // The header starts at 26, so the row spans 40 to 83 and its middle is 61.5; the mark then
    // reaches from 44.5 to 78.5 and the hairline from 41.5 to 81.5.
    const double mid = rowTop + kBrandRowHeight / 2.0;
    double x = header.left();
    const QRectF mark(x, mid - kMarkSize / 2.0, kMarkSize, kMarkSize);
    // The symbol is requested in device pixels, rounded up, so that it is not enlarged when drawn:
    // at a canvas scale of 0.7 and a pixel ratio of 2 it is 34 * 0.7 * 2 = 47.6, so 48 pixels. The
    // drawing below maps it back to the 34-unit square.
    const QPixmap symbol = IconRegistry::pixmap(QStringLiteral("circle.hexagongrid.circle"),
                                                int(std::ceil(kMarkSize * canvasScale() * devicePixelRatioF())),
                                                brandGrey());
    painter.drawPixmap(mark, symbol, QRectF(symbol.rect()));
    x += kMarkSize + kMarkSpacing;
    const QFont brand = canvasFont(kBrand, painter.device());
    const QString brandText = QStringLiteral("YAMAHA");
    painter.setFont(brand);
    painter.setPen(brandGrey());
    // The text's rectangle is 4 units wider than this measure, which leaves the last letter some
    // slack against clipping, while x moves on by the measured width alone and the spacing stays
    // exact.
    const double brandWidth = textWidth(brand, brandText);
    painter.drawText(QRectF(x, rowTop, brandWidth + 4, kBrandRowHeight), Qt::AlignLeft | Qt::AlignVCenter, brandText);
    x += brandWidth + kBrandSpacing;
    paintRule(painter, QRectF(x, mid - 20.0, 1.0, 40.0), whiteLevel(1.0, 0.18));
    x += 1.0 + kBrandSpacing;
    const QFont series = canvasFont(kSeries, painter.device());
    painter.setFont(series);
    painter.setPen(panelAmber());
    painter.drawText(QRectF(x, rowTop, textWidth(series, kSeriesText) + 8, kBrandRowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, kSeriesText);

    // Model block, aligned to the trailing edge.
    const QFont model = canvasFont(kModel, painter.device());
    const QFont cls = canvasFont(kClass, painter.device());
    // The class line is placed from the measured height of the model line, so the two do not
    // overlap if the font turns out taller.
    const double modelHeight = lineHeight(model);
    painter.setFont(model);
    painter.setPen(panelLabel());
    painter.drawText(QRectF(header.left(), header.top(), header.width(), modelHeight), Qt::AlignRight | Qt::AlignTop,
                     state_.modelText);
    painter.setFont(cls);
    painter.setPen(panelLabelSecondary());
    painter.drawText(QRectF(header.left(), header.top() + modelHeight + 2.0, header.width(), lineHeight(cls)),
                     Qt::AlignRight | Qt::AlignTop, QStringLiteral("AV RECEIVER"));
}

void Faceplate::paintFooter(QPainter &painter)
{
    // Both texts get the full footer rectangle and are kept apart by alignment alone; the status
    // line between them is a child widget and paints itself.
    const QRectF footer = layout_.footer;
    painter.setFont(canvasFont(kFooterLeading, painter.device()));
    painter.setPen(panelLabelSecondary());
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, kFooterLeadingText);
    painter.setFont(canvasFont(kFooterTrailing, painter.device()));
    painter.setPen(panelAmber());
    painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, kSeriesText);
}

} // namespace tw
