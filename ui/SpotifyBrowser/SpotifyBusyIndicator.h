#pragma once
// The browser's small indeterminate progress indicator: an amber arc turning on a faint ring.
// A progress bar with no range, so a screen reader meets it as a busy progress bar; it turns
// only while it is shown.
#include <QBasicTimer>
#include <QColor>
#include <QProgressBar>

namespace tw {

class SpotifyBusyIndicator : public QProgressBar {
    Q_OBJECT
public:
    explicit SpotifyBusyIndicator(const QString &accessibleName, QColor colour, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor colour_;
    QBasicTimer timer_;
    int angle_ = 0;
};

} // namespace tw
