#pragma once
// The settings window's "Scenes" section: the stored scenes with a summary each, "Run" and a
// trash button per scene, the outcome of the last scene action, and the button that opens the
// save-scene sheet. It acts only through the APIController. The rows follow a SceneListModel:
// a change to the scenes adds, removes or refills only the rows it touches, once per turn of
// the event loop and only while the section is shown.
#include <QColor>
#include <QGroupBox>
#include <QPointer>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tw {

class APIController;
class SaveSceneSheet;
class SceneListModel;
struct ReceiverScene;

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
    const SceneListModel &model() const { return *model_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    void refillRows(int first, int last);
    QWidget *makeRow(const ReceiverScene &scene);
    void refreshMessage();
    void openSheet();

    APIController &api_;
    SceneListModel *model_;
    QLabel *empty_;
    QWidget *rowsBox_;
    QVBoxLayout *rowsLayout_;
    QList<QWidget *> rows_;
    std::optional<QColor> summaryColour_; // the rows' summaries' colour, once worked out
    QPushButton *save_;
    QLabel *message_;
    QPointer<SaveSceneSheet> sheet_;
};

} // namespace tw
