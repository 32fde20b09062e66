#pragma once
// Sliders that a screen reader reads and sets in their own unit (decibels, milliseconds)
// while the widget itself counts whole steps; their shown text is the accessible description.
#include <QSlider>

namespace tw {

class PanelSlider : public QSlider {
    Q_OBJECT
public:
    explicit PanelSlider(QWidget *parent = nullptr);

    virtual double unitValue() const = 0;
    virtual double unitMinimum() const = 0;
    virtual double unitMaximum() const = 0;
    virtual double unitStep() const = 0;
    // A screen reader set a value, or asked for one step up (+1) or down (-1).
    virtual void setUnitValue(double value) = 0;
    virtual void stepUnit(int direction) = 0;

    // Tells assistive technology that the value changed.
    void notifyValueChanged();
};

// Installs the accessibility factory for panel sliders (once per process).
void installPanelSliderAccessibility();

// The tray panel's volume: whole steps of the zone's grid from its floor to the capped bound.
class VolumeSlider : public PanelSlider {
    Q_OBJECT
public:
    explicit VolumeSlider(QWidget *parent = nullptr);

    // The grid and the value shown (already at most the bound); the readout is the description.
    void setGrid(double minimum, double upperBound, double step, double value, const QString &readout);
    double dBForStep(int step) const { return minimum_ + step * step_; }

    double unitValue() const override { return dBForStep(value()); }
    double unitMinimum() const override { return minimum_; }
    double unitMaximum() const override { return dBForStep(maximum()); }
    double unitStep() const override { return step_; }
    void setUnitValue(double dB) override;
    void stepUnit(int direction) override;

Q_SIGNALS:
    // The user moved the slider to dB.
    void volumeChosen(double dB);

private:
    double minimum_ = 0;
    double step_ = 1;
    bool updating_ = false;
};

} // namespace tw
