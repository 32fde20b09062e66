/*
 * Picks the user's sentence by the exception's dynamic type.
 */
#include "platform/UserFacingError.h"

namespace tw {

QString errorDescription(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const UserFacingError *>(&error))
        return own->errorDescription();
    return QString::fromUtf8(error.what());
}

QString errorDescription(const std::exception_ptr &error)
{
    // Rethrowing is how an exception_ptr's content is reached; null skips it and ends at the fixed
    // sentence.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorDescription(e);
    } catch (...) {
    }
    return QStringLiteral("An unknown error occurred.");
}

} // namespace tw
