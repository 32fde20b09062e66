#pragma once
// "Save Current as Scene": a window-modal sheet over the settings window that reads the
// selected zone's settings, lists them as checkboxes and saves the ticked ones under a name.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tw {

class APIController;
class SaveSceneModel;

inline constexpr int kSaveSceneSheetWidth = 360;

class SaveSceneSheet : public QDialog {
    Q_OBJECT
public:
    SaveSceneSheet(APIController &api, QWidget *parent);

    SaveSceneModel &model() const { return *model_; }
    QLineEdit &nameField() const { return *name_; }
    const QList<QCheckBox *> &fieldBoxes() const { return boxes_; }
    QLabel &errorLabel() const { return *error_; }
    QPushButton &saveButton() const { return *save_; }
    QPushButton &cancelButton() const { return *cancel_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    SaveSceneModel *model_;
    QLineEdit *name_;
    QProgressBar *loading_;
    QLabel *heading_;
    QVBoxLayout *fieldsLayout_;
    QList<QCheckBox *> boxes_;
    QLabel *error_;
    QPushButton *cancel_;
    QPushButton *save_;
    bool loadStarted_ = false;
};

} // namespace tw
