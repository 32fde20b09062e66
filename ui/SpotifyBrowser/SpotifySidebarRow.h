#pragma once
// A sidebar row of the browser: a symbol and a title, lit amber and semibold when selected
// (checked, for assistive technology). Named by its title.
#include "ui/SelectableButton.h"

namespace tw {

class SpotifySidebarRow : public SelectableButton {
    Q_OBJECT
public:
    SpotifySidebarRow(QString symbol, const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString symbol_;
};

} // namespace tw
