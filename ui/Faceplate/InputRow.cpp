/*
 * Builds the strip of input buttons and keeps it in step with the store. The constructor hands the
 * look to the ChoiceStrip base, sends chosen ids to the model and watches the store. On a change,
 * refresh() takes a fresh state from the model and passes it to the base's setChoices(), so a
 * choice shows only once the store reports it.
 */
#include "ui/Faceplate/InputRow.h"

#include "ui/StoreWatch.h"

namespace tw {
namespace {
constexpr double kSymbolSize = 26.0;

ChoiceStrip::Look inputLook()
{
    ChoiceStrip::Look look;
    look.menuMaxWidth = 120.0;
    look.menuName = QStringLiteral("More inputs");
    look.objectPrefix = QStringLiteral("input:");
    look.menuLabel.symbol = QStringLiteral("ellipsis");
    look.menuLabel.symbolSize = kSymbolSize;
    look.menuLabel.text = look.menuLabel.litText = TextStyle{15.0};
    look.menuLabel.minScale = 0.7;
    look.menuLabel.horizontalPadding = 6.0;
    look.favouriteLabel = [](const InputChoice &choice) {
        FaceplateButtonLabel label;
        label.symbol = choice.symbol;
        label.symbolSize = kSymbolSize;
        label.text = label.litText = TextStyle{17.0};
        return label;
    };
    return look;
}
} // namespace

InputRow::InputRow(ReceiverStore &store, QWidget *parent) : ChoiceStrip(inputLook(), parent), model_(store)
{
    setObjectName(QStringLiteral("inputRow"));
    moreButton().setObjectName(QStringLiteral("moreInputs"));
    onChoose = [this](const QString &id) { model_.chooseInput(id); };
    watchStore(store, this, [this] { refresh(); });
    refresh();
}

void InputRow::refresh()
{
    InputRowState next = model_.state();
    // built_ lets the first call through whatever it reads; after that an equal state leaves the
    // choices alone.
    if (built_ && next == state_)
        return;
    built_ = true;
    state_ = std::move(next);
    setChoices(state_.favourites, state_.menuItems, state_.menuTitle, state_.menuLit, state_.menuDescription);
}

} // namespace tw
