#pragma once
// The position slider of the now-playing panel, in milliseconds. It moves only as a drag: a
// press (on the handle or the groove) starts one, every change previews, the release commits.
// Left and right nudge by five seconds; every other key and the wheel are taken without
// changing anything. A screen reader's new value previews and commits at once.
#include "ui/Controls/PanelSlider.h"

#include <QColor>

namespace tw {

class SeekSlider : public PanelSlider {
    Q_OBJECT
public:
    explicit SeekSlider(QWidget *parent = nullptr);

    void setScale(double s);
    void setTint(const QColor &tint);
    // Shows the row's values; none of this reaches the owner as a user's change.
    void display(qint64 maximum, qint64 value, bool enabled, const QString &valueText, const QString &help);

    double unitValue() const override { return value(); }
    double unitMinimum() const override { return minimum(); }
    double unitMaximum() const override { return maximum(); }
    double unitStep() const override { return 5000; }
    void setUnitValue(double ms) override;
    void stepUnit(int direction) override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void previewRequested(double ms);
    void commitRequested();
    // An arrow key or a screen reader's step: +1 or -1.
    void nudgeRequested(int direction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int valueAt(double x) const;
    QRectF grooveRect() const;

    double scale_ = 1.0;
    QColor tint_;
    bool updating_ = false;
};

} // namespace tw
