#pragma once
// The SSDP search for media renderers: an M-SEARCH sent three times within the search time,
// collecting the description URL from the LOCATION header of every answer. Blocking: run it
// off the main thread.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QUrl>

#include <chrono>
#include <optional>

namespace tw {

struct SsdpSearchOptions {
    QHostAddress target{QStringLiteral("239.255.255.250")};
    quint16 port = 1900;
    std::chrono::milliseconds duration{3200};
    // The M-SEARCH goes out at 0, 1 and 2 intervals after the start.
    std::chrono::milliseconds resendInterval{1000};
};

// At most this many description URLs are followed.
inline constexpr qsizetype kMaxDescriptionURLs = 64;
// The exact datagram (129 bytes).
QByteArray mSearchDatagram();

// The description URLs of all answers (at most kMaxDescriptionURLs). Throws std::system_error
// when the socket cannot be opened or bound, or a send fails.
QList<QUrl> searchSSDP(const SsdpSearchOptions &options = {});

// The LOCATION of one SSDP answer: a plain http URL with a host and no credentials.
std::optional<QUrl> locationURL(const QByteArray &reply);

} // namespace tw
