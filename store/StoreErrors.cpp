#include "store/StoreErrors.h"

#include "receiver/YXCError.h"

namespace tw {

QString errorDescription(const std::exception &error)
{
    if (const auto *yxc = dynamic_cast<const YXCError *>(&error))
        return yxc->errorDescription();
    if (const auto *own = dynamic_cast<const ReceiverStoreError *>(&error))
        return own->description();
    return QString::fromUtf8(error.what());
}

QString errorDescription(const std::exception_ptr &error)
{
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

namespace tw {

bool isSuperseded(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const SupersededError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace tw
