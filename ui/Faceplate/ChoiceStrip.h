#pragma once
// A dark recessed strip of hardware buttons: one per favourite choice (an input, a sound
// program), then a menu button that lists every choice and lights when the current one has
// no button of its own. Used by the input row and the sound-mode row.
#include "ui/Controls/CanvasWidget.h"
#include "ui/Faceplate/FaceplateButton.h"
#include "ui/Faceplate/InputRowModel.h"

#include <QList>

#include <functional>

class QMenu;

namespace tw {

class ChoiceStrip : public CanvasWidget {
    Q_OBJECT
public:
    struct Look {
        double menuMaxWidth = 120.0;
        FaceplateButtonLabel menuLabel;
        QString menuName;     // the menu button's accessible name
        QString objectPrefix; // object names of the favourite buttons: prefix + id
        std::function<FaceplateButtonLabel(const InputChoice &)> favouriteLabel;
    };

    explicit ChoiceStrip(Look look, QWidget *parent = nullptr);

    // menuDescription: what a screen reader hears beside the menu button's name (which choice
    // lights it).
    void setChoices(const QList<InputChoice> &favourites, const QList<InputChoice> &menuItems,
                    const QString &menuTitle, bool menuLit, const QString &menuDescription);
    std::function<void(const QString &id)> onChoose;

    const QList<FaceplateButton *> &favouriteButtons() const { return favourites_; }
    MenuButton &moreButton() const { return *more_; }
    QMenu &moreMenu() const { return *menu_; }

protected:
    void paintCanvas(QPainter &painter) override;
    void canvasLayoutChanged() override;

private:
    void placeButtons();
    void choose(const QString &id);

    Look look_;
    QList<InputChoice> choices_;
    QList<FaceplateButton *> favourites_;
    MenuButton *more_;
    QMenu *menu_;
};

} // namespace tw
