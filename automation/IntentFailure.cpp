#include "automation/IntentFailure.h"

#include "automation/AutomationBus.h"
#include "automation/IntentError.h"
#include "platform/UserFacingError.h"
#include "ReceiverAPI/APIError.h"

namespace tw {

IntentFailure describeIntentFailure(std::exception_ptr error)
{
    const QString sentence = errorDescription(error);
    try {
        std::rethrow_exception(error);
    } catch (const IntentError &e) {
        return {e.name(), sentence, {}};
    } catch (const APIError &e) {
        return {AutomationBus::errorNameForCode(e.code), sentence, e.code};
    } catch (...) {
        return {QStringLiteral("Failed"), sentence, {}};
    }
}

} // namespace tw
