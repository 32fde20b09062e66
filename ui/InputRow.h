#pragma once
// The input selector of the faceplate: a button for each favourite source the zone offers,
// then "More", a menu of every input of the zone, on a dark recessed strip.
#include "ui/CanvasWidget.h"
#include "ui/InputRowModel.h"

#include <QList>

class QMenu;

namespace tw {

class FaceplateButton;

class InputRow : public CanvasWidget {
    Q_OBJECT
public:
    static constexpr double kCanvasHeight = 102.0; // 96 and 3 of padding above and below

    explicit InputRow(ReceiverStore &store, QWidget *parent = nullptr);

    InputRowModel &model() { return model_; }
    const QList<FaceplateButton *> &favouriteButtons() const { return favourites_; }
    FaceplateButton &moreButton() const { return *more_; }
    QMenu &moreMenu() const { return *menu_; }

protected:
    void paintCanvas(QPainter &painter) override;
    void canvasLayoutChanged() override;

private:
    void refresh();
    void placeButtons();

    InputRowModel model_;
    InputRowState state_;
    bool built_ = false;
    QList<FaceplateButton *> favourites_;
    FaceplateButton *more_;
    QMenu *menu_;
};

// Fills a menu with choices: plain texts (an ampersand shown as it is), a checkmark on the
// selected one, each calling choose with its id.
void fillChoiceMenu(QMenu &menu, const QList<std::pair<QString, QString>> &labelAndID,
                    const std::optional<QString> &selectedID, const std::function<void(const QString &)> &choose);

} // namespace tw
