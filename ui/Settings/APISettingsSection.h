/*
 * Declares the section's widgets and the hooks through which it follows the model, its own
 * visibility and the locale. The accessors return references to objects the section owns, so they
 * are valid only as long as it lives.
 */
#pragma once
// The settings window's "API" section: a thin widget over APISettingsModel.
#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {

class APIController;
class APISettingsModel;
class ElidedLabel;

class APISettingsSection : public QGroupBox {
    Q_OBJECT
public:
    explicit APISettingsSection(APIController &api, QWidget *parent = nullptr);
    // Cuts the section's signal connections before its children are destroyed.
    ~APISettingsSection() override;

    APISettingsModel &model() const { return *model_; }
    QCheckBox &enabledBox() const { return *enabled_; }
    QLineEdit &portField() const { return *port_; }
    QCheckBox &localhostOnlyBox() const { return *localhostOnly_; }
    ElidedLabel &tokenLabel() const { return *token_; }
    QPushButton &showButton() const { return *show_; }
    QPushButton &copyButton() const { return *copy_; }
    QPushButton &regenerateButton() const { return *regenerate_; }
    QLabel &tokenErrorLabel() const { return *tokenError_; }
    QLabel &statusLabel() const { return *status_; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Sets the controls from the model and the controller; runs on each changed().
    void refresh();
    // Drops what was typed and shows the stored port.
    void showStoredPort();

    APISettingsModel *model_;
    QCheckBox *enabled_;
    QLineEdit *port_;
    QCheckBox *localhostOnly_;
    ElidedLabel *token_;
    QPushButton *show_;
    QPushButton *copy_;
    QPushButton *regenerate_;
    QLabel *tokenError_;
    QLabel *statusIcon_;
    QLabel *status_;
};

} // namespace tw
