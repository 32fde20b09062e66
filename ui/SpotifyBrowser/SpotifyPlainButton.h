#pragma once
// A borderless button of the browser: a symbol and/or a text in one colour on nothing, or a
// symbol in a thin stroked circle. With a menu it pops the menu up below itself when pressed,
// and a screen reader meets it as a menu button. Its text is plain (an ampersand is shown).
#include "ui/NowPlaying/NowPlayingButtons.h"

class QMenu;

namespace tw {

class SpotifyPlainButton : public TintedButton {
    Q_OBJECT
public:
    struct Look {
        double symbolSize = 14;
        double textSize = 13;
        QFont::Weight weight = QFont::Normal;
        double spacing = 6;     // between symbol and text
        double padding = 0;     // leading and trailing
        double height = 26;
        double circle = 0;      // > 0: a circle of this diameter stroked around the symbol
        double circleOpacity = 0.5;
    };

    explicit SpotifyPlainButton(const Look &look, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    // The shown text, plain, which is also the accessible name (a symbol-only button sets its
    // accessible name itself).
    void setLabel(const QString &text);
    // Before setLabel or setAccessibleName (see setAccessibleMenu).
    void setMenu(QMenu *menu);
    QString symbol() const { return symbol_; }
    QString label() const { return label_; }
    QMenu *menu() const { return menu_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look look_;
    QString symbol_;
    QString label_;
    QMenu *menu_ = nullptr;
};

} // namespace tw
