#include "ui/StoreWatch.h"

#include "store/AppSettings.h"
#include "store/ReceiverStore.h"

namespace tw {

void watchStore(ReceiverStore &store, QObject *context, const std::function<void()> &changed)
{
    QObject::connect(&store, &ReceiverStore::changed, context, changed);
    AppSettings &settings = store.settings();
    QObject::connect(&settings, &AppSettings::maxVolumeDBChanged, context, changed);
    QObject::connect(&settings, &AppSettings::frontPanelDisplayChanged, context, changed);
}

} // namespace tw
