#include "store/StoreErrors.h"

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
