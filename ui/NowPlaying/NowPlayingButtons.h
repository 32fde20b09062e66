#pragma once
// The now-playing panel's buttons, drawn in the panel's tint at the owner's scale: the capsule
// (symbol and text on dark glass with a tinted outline inside its edge), the tinted rounded
// button of "Browse Spotify", and the round transport button.
#include <QAbstractButton>
#include <QColor>

namespace tw {

// A panel font of the given size in points at scale s.
QFont panelFont(double size, QFont::Weight weight, double s);

// A button of the panel drawn in its tint at its owner's scale.
class TintedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TintedButton(QWidget *parent = nullptr);

    void setScale(double s);
    void setTint(const QColor &tint);
    double scale() const { return scale_; }
    QColor tint() const { return tint_; }

protected:
    // The corner radius of the outline that the focus ring follows, in points at scale 1;
    // negative for a capsule or a circle (the default).
    void setFocusRadius(double radius);

private:
    void outlineFocus();

    double scale_ = 1.0;
    QColor tint_;
    double focusRadius_ = -1;
};

class PanelButton : public TintedButton {
    Q_OBJECT
public:
    struct Look {
        double height = 60;
        double padding = 26;      // leading and trailing
        double textSize = 20;
        double symbolSize = 20;
        double spacing = 10;
        double radius = -1;       // -1: a capsule
        double fillTint = 0;      // 0: black at 0.35; else the tint at this opacity
        double strokeOpacity = 0.55;
        double strokeWidth = 1.2;
        QFont::Weight textWeight = QFont::Medium;
    };
    static Look capsule() { return {}; }
    static Look handoff() { return {72, 28, 22, 22, 10, -1, 0, 0.55, 1.2, QFont::Medium}; }
    static Look browse() { return {52, 18, 20, 20, 8, 10, 0.18, 0.8, 1.5, QFont::DemiBold}; }

    PanelButton(const Look &look, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    // Plain text: an ampersand is shown as it is, never a mnemonic.
    void setLabel(const QString &text);
    QString label() const { return label_; }
    QString symbol() const { return symbol_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    Look look_;
    QString symbol_;
    QString label_;
};

// A round button of the transport: the symbol at 0.32 of the diameter on a dark disc.
class CircleButton : public TintedButton {
    Q_OBJECT
public:
    CircleButton(double diameter, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    QString symbol() const { return symbol_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    double diameter_;
    QString symbol_;
};

// c at opacity a.
QColor withAlpha(QColor c, double a);

} // namespace tw
