#pragma once
// What the faceplate window derives from the store on every draw: the window title, the
// model text of the header, the footer's status line and its colour, whether the sound-mode
// row is shown, and whether the front-panel display takes the faceplate's place.
#include <QString>

#include <optional>

namespace tw {

class ReceiverStore;

struct FaceplateState {
    QString title;            // the zone title; "Tonewick" when empty
    QString modelText;        // "—" without a model name
    QString statusLine;
    bool failed = false;      // the status is drawn red
    std::optional<QString> lastError; // the status's tooltip
    bool showsSoundModes = false;
    bool frontPanel = false;
    friend bool operator==(const FaceplateState &, const FaceplateState &) = default;
};

FaceplateState faceplateState(const ReceiverStore &store);

} // namespace tw
