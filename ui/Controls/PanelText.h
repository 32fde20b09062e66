#pragma once
// A line of text of the now-playing panel or the browser in its tint (a readout, a status, a
// message): elided to fit, its whole text as its accessible name and description and, when
// asked, as its tooltip. It may wrap onto a few lines, as many as its height holds.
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
    // Wraps onto at most this many lines (1 by default), fewer when the height holds fewer;
    // the last line shown is elided.
    void setMaxLines(int lines);
    // A screen reader meets the text as a label (a line among the panel's elements, such as a
    // message under a control) rather than as a readout. Call before it is shown.
    void readAsLabel();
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
    int maxLines_ = 1;
};

} // namespace tw
