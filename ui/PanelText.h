#pragma once
// One line of text of the now-playing panel in its tint (a readout, a status, a message):
// elided to fit, its whole text as its accessible name and, when asked, as its tooltip.
#include <QColor>
#include <QWidget>

namespace tw {

class PanelText : public QWidget {
    Q_OBJECT
public:
    PanelText(double size, QFont::Weight weight, Qt::Alignment alignment, QWidget *parent = nullptr);

    void setScale(double s);
    void setTint(const QColor &tint, double opacity = 1.0);
    // Plain text; help is the tooltip (none when empty).
    void setText(const QString &text, const QString &help = {});
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double size_;
    QFont::Weight weight_;
    Qt::Alignment alignment_;
    double scale_ = 1.0;
    QColor colour_;
    QString text_;
};

} // namespace tw
