#include "automation/IntentFailure.h"

#include "automation/AutomationBus.h"
#include "automation/IntentError.h"
#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/KeychainError.h"
#include "receiver/YXCError.h"

namespace tw {

IntentFailure describeIntentFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const IntentError &e) {
        return {e.name(), e.sentence(), {}};
    } catch (const APIError &e) {
        return {AutomationBus::errorNameForCode(e.code), e.message, e.code};
    } catch (const YXCError &e) {
        return {QStringLiteral("Failed"), e.errorDescription(), {}};
    } catch (const KeychainError &e) {
        return {QStringLiteral("Failed"), e.description(), {}};
    } catch (const std::exception &e) {
        return {QStringLiteral("Failed"), QString::fromUtf8(e.what()), {}};
    } catch (...) {
        return {QStringLiteral("Failed"), QStringLiteral("Unknown error."), {}};
    }
}

} // namespace tw
