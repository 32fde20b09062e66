/*
 * Routes three change signals, one from the receiver store and two from its settings, into a
 * single refresh helper. The view owns the helper, so destroying the view also ends the
 * connections.
 */
#include "ui/StoreWatch.h"

#include "store/AppSettings.h"
#include "store/ReceiverStore.h"
#include "ui/Controls/ShownRefresh.h"

namespace tw {

ShownRefresh *watchStore(ReceiverStore &store, QWidget *view, std::function<void()> refresh)
{
    auto *shown = new ShownRefresh(view, std::move(refresh));
    QObject::connect(&store, &ReceiverStore::changed, shown, &ShownRefresh::request);
    AppSettings &settings = store.settings();
    QObject::connect(&settings, &AppSettings::maxVolumeDBChanged, shown, &ShownRefresh::request);
    QObject::connect(&settings, &AppSettings::frontPanelDisplayChanged, shown, &ShownRefresh::request);
    return shown;
}

} // namespace tw
