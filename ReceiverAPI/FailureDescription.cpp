/*
 * Rethrows the held exception so that the catch clauses, tried in order, pick the text by its
 * type; the pointer must not be null.
 */
#include "ReceiverAPI/FailureDescription.h"

#include "ReceiverAPI/APIError.h"

namespace tw {

QString describeFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const APIError &error) {
        return error.message;
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

} // namespace tw
