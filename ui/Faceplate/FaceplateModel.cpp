/*
 * Copies what the faceplate window needs out of the store into a plain value that can be compared
 * with the previous one. The function keeps nothing between calls and changes nothing in the
 * store.
 */
#include "ui/Faceplate/FaceplateModel.h"

#include "store/ReceiverStore.h"

namespace tw {

FaceplateState faceplateState(const ReceiverStore &store)
{
    FaceplateState s;
    s.title = store.zoneTitle();
    if (s.title.isEmpty())
        s.title = QStringLiteral("Tonewick");
    const auto &info = store.deviceInfo();
    s.modelText = info && info->modelName ? *info->modelName : QStringLiteral("\u2014");
    s.statusLine = store.statusLine();
    const ConnectionState &connection = store.connection();
    s.failed = connection.kind == ConnectionState::Kind::failed;
    s.lastError = store.lastError();
    if (s.failed)
        s.statusDetail = connection.error;
    else if (connection.isConnected())
        s.statusDetail = store.lastError().value_or(QString());
    // Until the features are loaded there is no zone entry to ask, so the sound-mode row stays
    // hidden.
    const auto features = store.features() ? store.features()->zoneFeatures(store.selectedZone()) : std::nullopt;
    s.showsSoundModes = features && features->supports(ZoneFunction::soundProgram);
    s.frontPanel = store.settings().frontPanelDisplay();
    return s;
}

} // namespace tw
