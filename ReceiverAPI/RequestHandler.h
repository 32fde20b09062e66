#pragma once
// RequestHandler: what answers a complete request on a connection (the server's router).
// `owner` keeps whatever `handle` uses alive while a request is in flight.

#include "ReceiverAPI/HTTPRequest.h"
#include "ReceiverAPI/HTTPResponse.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace tw {

struct RequestHandler {
    std::shared_ptr<void> owner;
    // Never throws into the connection: a failure becomes a 500 reply.
    std::function<QCoro::Task<HTTPResponse>(HTTPRequest)> handle;
};

} // namespace tw
