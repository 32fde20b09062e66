/*
 * Carries a response code and a network name, either of which may be absent.
 */
#pragma once
// Reply of system/getNetworkStatus.

#include <QString>

#include <optional>

namespace tw {

struct NetworkStatus {
    std::optional<qint64> responseCode;
    std::optional<QString> networkName;

    friend bool operator==(const NetworkStatus &, const NetworkStatus &) = default;
};

} // namespace tw
