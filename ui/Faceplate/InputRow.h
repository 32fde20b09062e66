#pragma once
// The input selector of the faceplate: a button for each favourite source the zone offers,
// then "More", a menu of every input of the zone, on a dark recessed strip.
#include "ui/Faceplate/ChoiceStrip.h"
#include "ui/Faceplate/InputRowModel.h"

namespace tw {

class InputRow : public ChoiceStrip {
    Q_OBJECT
public:
    static constexpr double kCanvasHeight = 102.0; // 96 and 3 of padding above and below

    explicit InputRow(ReceiverStore &store, QWidget *parent = nullptr);

    InputRowModel &model() { return model_; }

private:
    void refresh();

    InputRowModel model_;
    InputRowState state_;
    bool built_ = false;
};

} // namespace tw
