#pragma once
// The notification rule of the Spotify store's parts: a field takes a new value and its NOTIFY
// signal is emitted only when the value really changed.
#include <QObject>

namespace tw {

template <class Owner, class T>
void assignObserved(Owner *owner, T &field, const T &value, void (Owner::*changed)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(owner->*changed)();
}

} // namespace tw
