#pragma once
// The settings window's "Startup" section: the "Open at login" switch over LoginItemModel and
// the line below it.
#include "ui/Controls/SelectableButton.h"

#include <QCheckBox>
#include <QGroupBox>

class QLabel;

namespace tw {

class LoginItemModel;

class LoginItemSection : public QGroupBox {
    Q_OBJECT
public:
    explicit LoginItemSection(LoginItemModel &model, QWidget *parent = nullptr);

    QCheckBox &openAtLogin() const { return *toggle_; }
    QLabel &footnote() const { return *footnote_; }

protected:
    // A tray may have come or gone since the section was last shown.
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    LoginItemModel &model_;
    Selectable<QCheckBox> *toggle_;
    QLabel *footnote_;
};

} // namespace tw
