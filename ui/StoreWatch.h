#pragma once
// Calls back whenever the receiver store, or a setting the faceplate shows, changes; the
// views re-derive what they show from it (painting itself waits for the next frame).
#include <QObject>

#include <functional>

namespace tw {

class ReceiverStore;

void watchStore(ReceiverStore &store, QObject *context, const std::function<void()> &changed);

} // namespace tw
