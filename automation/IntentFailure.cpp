#include "automation/IntentFailure.h"

#include "automation/AutomationBus.h"
#include "automation/IntentError.h"
#include "platform/UserFacingError.h"
#include "ReceiverAPI/APIError.h"
#include "receiver/YXCError.h"

namespace tw {
namespace {

// The receiver client refuses an empty address like any other invalid one; someone who runs an
// intent before choosing a receiver is told where to choose it instead.
const QString kNoReceiverSetUp =
    QStringLiteral("No receiver is set up yet. Open Tonewick and choose your receiver in Settings \u2192 Receiver.");

} // namespace

IntentFailure describeIntentFailure(std::exception_ptr error)
{
    const QString sentence = errorDescription(error);
    try {
        std::rethrow_exception(error);
    } catch (const IntentError &e) {
        return {e.name(), sentence, {}};
    } catch (const APIError &e) {
        return {AutomationBus::errorNameForCode(e.code), sentence, e.code};
    } catch (const YXCError &e) {
        if (e.kind() == YXCError::Kind::invalidHost && e.host().isEmpty())
            return {QStringLiteral("Failed"), kNoReceiverSetUp, {}};
        return {QStringLiteral("Failed"), sentence, {}};
    } catch (...) {
        return {QStringLiteral("Failed"), sentence, {}};
    }
}

} // namespace tw
