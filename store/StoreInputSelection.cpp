/*
 * Builds a callable around a weak pointer, which turns null when the store is destroyed
 * beforehand.
 */
#include "store/StoreInputSelection.h"

#include "store/ReceiverStore.h"

#include <QPointer>

namespace tw {

AirPlayInputSelection airPlayInputSelection(ReceiverStore &store)
{
    return [weak = QPointer<ReceiverStore>(&store)] {
        if (weak)
            weak->setInput(QString::fromLatin1(kAirPlayInputID));
    };
}

} // namespace tw
