#pragma once
// The text of a failure caught as an exception: an APIError's message, another exception's
// what(), or a fixed text for anything else.

#include <QString>

#include <exception>

namespace tw {

QString describeFailure(const std::exception_ptr &failure);

} // namespace tw
