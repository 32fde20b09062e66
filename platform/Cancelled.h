#pragma once
// Cancelled: thrown by work that ends because its CancelToken was cancelled. Callers that
// cancelled it themselves catch it and let the work end without effect.

#include <stdexcept>

namespace tw {

class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

} // namespace tw
