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
    // The status's accessible description, about the state the line shows: while connected
    // the last error of a command or load, while offline the failure that took the link
    // down, while connecting nothing (an earlier error belongs to the link before).
    QString statusDetail;
    bool showsSoundModes = false;
    bool frontPanel = false;
    friend bool operator==(const FaceplateState &, const FaceplateState &) = default;
};

FaceplateState faceplateState(const ReceiverStore &store);

} // namespace tw
