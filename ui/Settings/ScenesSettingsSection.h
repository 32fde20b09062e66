#pragma once
// The settings window's "Scenes" section: the stored scenes with a summary each, "Run" and a
// trash button per scene, the outcome of the last scene action, and the button that opens the
// save-scene sheet. It acts only through the APIController.
#include <QGroupBox>
#include <QPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tw {

class APIController;
class SaveSceneSheet;

class ScenesSettingsSection : public QGroupBox {
    Q_OBJECT
public:
    explicit ScenesSettingsSection(APIController &api, QWidget *parent = nullptr);

    QLabel &emptyLabel() const { return *empty_; }
    QLabel &messageLabel() const { return *message_; }
    QPushButton &saveButton() const { return *save_; }
    // Per scene, in the list's order: its row, whose children are the name and summary labels,
    // "Run" and the trash button.
    const QList<QWidget *> &sceneRows() const { return rows_; }
    // The open save-scene sheet, if any.
    SaveSceneSheet *sheet() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildRows();
    void refreshMessage();
    void openSheet();

    APIController &api_;
    QLabel *empty_;
    QVBoxLayout *rowsLayout_;
    QList<QWidget *> rows_;
    QPushButton *save_;
    QLabel *message_;
    QPointer<SaveSceneSheet> sheet_;
};

} // namespace tw
