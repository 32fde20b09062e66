#pragma once
// One HTTP GET with a bound on its total time and on the bytes of its body. Every request the
// receiver protocol makes (commands, album art, device descriptions) goes through it.

#include "platform/BoundedRequest.h"
#include "receiver/TransportError.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoroTask>

#include <chrono>


namespace tw {

using GetLimits = HttpLimits;

struct GetReply {
    int status = 0; // the HTTP status code
    QByteArray body;
};

// Answers every HTTP response, whatever its status. Throws TransportError when no response
// arrives in time, the reply's head or body is larger than allowed (maxBytes for the body),
// or the connection fails. Redirects are followed as limits.redirects allows. Plain HTTP
// goes over a connection of its own per request; the session carries only https.
QCoro::Task<GetReply> boundedGet(QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                                 GetLimits limits);

// Ends every plain HTTP request still under way, for the program's end: each fails with "The
// request was stopped.", and its caller resumes from its own thread's event loop, so that no
// request is left waiting when the event loop has stopped. Any plain request after it fails
// the same way at once. Call it on the main thread.
void stopPlainRequests();

// The process-wide session of receiver requests (main thread; lives until the application
// ends). It uses no proxy: receivers are on the local network.
QNetworkAccessManager *sharedReceiverSession();

} // namespace tw
