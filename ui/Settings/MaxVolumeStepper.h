#pragma once
// The "Maximum volume" stepper: arrows (and the arrow keys) only, half a decibel a step
// between -80.0 and 16.5 dB; it shows the half-dB text of the value and " dB". The scroll wheel
// scrolls the form around it and never changes the cap. A screen reader meets a spin button
// whose value it can read and set, and whose step is half a decibel.
#include <QAbstractSpinBox>

#include <optional>

namespace tw {

inline constexpr double kMaxVolumeLowestDB = -80.0;
inline constexpr double kMaxVolumeHighestDB = 16.5;
inline constexpr double kMaxVolumeStepDB = 0.5;

// value moved by steps half-decibels, kept inside the stepper's range.
double steppedMaxVolume(double value, int steps);
// A value proposed from outside the stepper's arrows (a screen reader), on the half-decibel
// grid inside the range; nullopt for a value that is not a number.
std::optional<double> proposedMaxVolume(double value);

class MaxVolumeStepper : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged USER true)
    Q_PROPERTY(double minimum READ minimum CONSTANT)
    Q_PROPERTY(double maximum READ maximum CONSTANT)
    Q_PROPERTY(double singleStep READ singleStep CONSTANT)
public:
    explicit MaxVolumeStepper(QWidget *parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    double minimum() const { return kMaxVolumeLowestDB; }
    double maximum() const { return kMaxVolumeHighestDB; }
    double singleStep() const { return kMaxVolumeStepDB; }

    void stepBy(int steps) override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(double value);

protected:
    StepEnabled stepEnabled() const override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void showValue();

    double value_ = 0;
};

} // namespace tw
