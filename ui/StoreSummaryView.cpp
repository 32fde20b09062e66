/*
 * Builds five text labels once and refills them from each summary it is given. The constructor
 * fixes sizes and colours for the chosen format and ends by applying a default summary, so labels
 * and stored summary agree from the start.
 */
#include "ui/StoreSummaryView.h"

#include "ui/PanelColors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tw {
namespace {
QLabel *plainLabel(const QColor &colour, double pointSize, int weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Receiver names and messages come from outside: never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    return label;
}
} // namespace

StoreSummaryView::StoreSummaryView(Size size, QWidget *parent) : QWidget(parent)
{
    // Compact shrinks every font and the spacing together: the title goes from 26 to 15.6 points
    // and the volume from 48 to 28.8.
    const double scale = size == Size::large ? 1.0 : 0.6;
    zoneTitle_ = plainLabel(panelAmberLit(), 26 * scale, QFont::DemiBold, this);
    volume_ = plainLabel(panelAmber(), 48 * scale, QFont::Light, this);
    input_ = plainLabel(panelLabel(), 20 * scale, QFont::Medium, this);
    // The two smallest lines have a floor of 9 points: in compact, 13 would become 7.8 and 12
    // would become 7.2, so both end up at 9.
    statusLine_ = plainLabel(panelLabelTertiary(), std::max(9.0, 13 * scale), QFont::Normal, this);
    error_ = plainLabel(panelAmberLit(), std::max(9.0, 12 * scale), QFont::Normal, this);
    zoneTitle_->setObjectName(QStringLiteral("zoneTitle"));
    volume_->setObjectName(QStringLiteral("volume"));
    input_->setObjectName(QStringLiteral("input"));
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    error_->setObjectName(QStringLiteral("lastError"));

    auto *layout = new QVBoxLayout(this);
    // The cast cuts the fraction, so compact gets 4 pixels from 4.8.
    layout->setSpacing(int(8 * scale));
    layout->addWidget(zoneTitle_);
    layout->addWidget(volume_);
    layout->addWidget(input_);
    // Spare height collects here, which keeps the error and status lines at the bottom.
    layout->addStretch(1);
    layout->addWidget(error_);
    layout->addWidget(statusLine_);
    setSummary({});
}

void StoreSummaryView::setSummary(const StoreSummary &summary)
{
    summary_ = summary;
    zoneTitle_->setText(summary.zoneTitle);
    volume_->setText(summary.volumeText);
    input_->setText(summary.inputText);
    statusLine_->setText(summary.statusLine);
    error_->setText(summary.lastError.value_or(QString()));
    // A hidden label takes no room in the layout. Visibility follows the presence of an error, not
    // its text, so an empty message still keeps its line.
    error_->setVisible(summary.lastError.has_value());
}

} // namespace tw
