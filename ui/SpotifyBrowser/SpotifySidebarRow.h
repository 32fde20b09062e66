#pragma once
// A sidebar row of the browser: a symbol and a title, lit amber and semibold when selected
// (checked, for assistive technology). Named by its title, which is plain text: an ampersand
// in a playlist's name is shown and read, never made a keyboard mnemonic.
#include "ui/Controls/SelectableButton.h"

namespace tw {

class SpotifySidebarRow : public SelectableButton {
    Q_OBJECT
public:
    SpotifySidebarRow(QString symbol, const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return title_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString symbol_;
    QString title_;
};

} // namespace tw
