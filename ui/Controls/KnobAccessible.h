#pragma once
// The knob as a screen reader meets it: a dial with the value interface (current value,
// minimum, maximum, step) whose every change goes through the knob's own snapping and
// owner, the increase and decrease actions, and the value text as its description.
class QObject;

namespace tw {

class KnobControl;

// Installs the accessibility factory for knobs (once per process).
void installKnobAccessibility();
// Tells assistive technology that the knob's value changed.
void notifyKnobValueChanged(KnobControl *knob);

} // namespace tw
