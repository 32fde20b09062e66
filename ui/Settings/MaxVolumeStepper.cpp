#include "ui/Settings/MaxVolumeStepper.h"

#include "ui/Controls/DecibelText.h"

#include <QFontDatabase>
#include <QLineEdit>

#include <algorithm>

namespace tw {

double steppedMaxVolume(double value, int steps)
{
    return std::clamp(value + steps * kMaxVolumeStepDB, kMaxVolumeLowestDB, kMaxVolumeHighestDB);
}

MaxVolumeStepper::MaxVolumeStepper(QWidget *parent) : QAbstractSpinBox(parent)
{
    lineEdit()->setReadOnly(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setAccessibleName(QStringLiteral("Maximum volume"));
    showValue();
}

void MaxVolumeStepper::setValue(double value)
{
    if (value == value_)
        return;
    value_ = value;
    showValue();
    Q_EMIT valueChanged(value_);
}

void MaxVolumeStepper::stepBy(int steps)
{
    setValue(steppedMaxVolume(value_, steps));
}

QSize MaxVolumeStepper::sizeHint() const
{
    QSize size = QAbstractSpinBox::sizeHint();
    size.setWidth(std::max(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("-80.0 dB")) + 48));
    return size;
}

QAbstractSpinBox::StepEnabled MaxVolumeStepper::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (value_ < kMaxVolumeHighestDB)
        enabled |= StepUpEnabled;
    if (value_ > kMaxVolumeLowestDB)
        enabled |= StepDownEnabled;
    return enabled;
}

void MaxVolumeStepper::showValue()
{
    lineEdit()->setText(halfDecibelText(value_) + QStringLiteral(" dB"));
    update();
}

} // namespace tw
