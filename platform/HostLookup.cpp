#include "platform/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tw {

std::optional<QString> lookUpIPv4(const QString &host)
{
    const QByteArray name = host.toUtf8();
    in_addr parsed{};
    if (inet_pton(AF_INET, name.constData(), &parsed) == 1)
        return host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *results = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &results) != 0 || !results)
        return std::nullopt;
    std::optional<QString> address;
    if (results->ai_addr && results->ai_addr->sa_family == AF_INET) {
        char text[INET_ADDRSTRLEN];
        const auto *ipv4 = reinterpret_cast<const sockaddr_in *>(results->ai_addr);
        if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text))
            address = QString::fromLatin1(text);
    }
    freeaddrinfo(results);
    return address;
}

} // namespace tw
