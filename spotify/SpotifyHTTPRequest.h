#pragma once
// One HTTP request to Spotify's accounts service or Web API, as the sign-in and the endpoints
// build it and SpotifyHTTP sends it.
#include "platform/BoundedRequest.h"

#include <QByteArray>
#include <QUrl>

#include <chrono>

namespace tw {

// The time-out of every request to Spotify.
inline constexpr std::chrono::milliseconds kSpotifyRequestTimeout{15000};

struct SpotifyHTTPRequest {
    QUrl url;
    QByteArray method = "GET";
    HttpHeaders headers; // in order, names as written
    QByteArray body;     // empty: no body
    std::chrono::milliseconds timeout = kSpotifyRequestTimeout;

    // The first value of a header, its name matched without regard to case; empty when absent.
    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
};

} // namespace tw
