#pragma once
// Refreshes a view when the receiver store, or a setting the faceplate shows, changes, only
// while the view is shown (see ShownRefresh).
#include <functional>

class QWidget;

namespace tw {

class ReceiverStore;
class ShownRefresh;

// The returned helper (a child of view) takes further notifications through request().
ShownRefresh *watchStore(ReceiverStore &store, QWidget *view, std::function<void()> refresh);

} // namespace tw
