/*
 * Sorts stored exceptions by rethrowing them and catching them by type, so that callers can branch
 * on a failure without a try block of their own. The yes-or-no tests answer false for null and for
 * types they do not name, while keptBackBy translates one request's failure for another that
 * waited on it.
 */
#include "store/StoreErrors.h"

#include "receiver/TransportError.h"
#include "receiver/YXCError.h"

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

bool isLinkFailure(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const TransportError &e) {
        // No answer (the rule every request shares, a cover's too), or one that could not be taken.
        return e.isNoAnswer() || e.kind() == TransportError::Kind::tooLarge || e.kind() == TransportError::Kind::other;
    } catch (const YXCError &e) {
        return e.kind() == YXCError::Kind::http;
    } catch (...) {
        return false;
    }
}

bool isBusy(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const TransportError &e) {
        return e.kind() == TransportError::Kind::busy;
    } catch (...) {
        return false;
    }
}

// Needs a real failure: there is no null test here, and rethrowing a null pointer is undefined.
std::exception_ptr keptBackBy(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TransportError &e) {
        // The same exception goes on, so isBusy still recognises it in the waiting command's
        // result.
        if (e.kind() == TransportError::Kind::busy)
            return failure;
        if (e.isNoAnswer())
            return std::make_exception_ptr(ReceiverStoreError::linkLost());
        return std::make_exception_ptr(ReceiverStoreError::notSent(e.errorDescription()));
    } catch (const YXCError &e) {
        if (e.kind() == YXCError::Kind::readOnlyBlocked || e.kind() == YXCError::Kind::invalidHost)
            return failure;
        return std::make_exception_ptr(ReceiverStoreError::notSent(e.errorDescription()));
    } catch (...) {
        return failure;
    }
}

} // namespace tw
