/*
 * Plain value type whose fields are each optional, so that an absent value stays distinct from an
 * empty or zero one.
 */
#pragma once
// Reply of system/getDeviceInfo.

#include <QString>

#include <optional>

namespace tw {

struct DeviceInfo {
    std::optional<qint64> responseCode;
    std::optional<QString> modelName;
    std::optional<QString> deviceId;
    std::optional<double> systemVersion;
    std::optional<double> apiVersion;

    friend bool operator==(const DeviceInfo &, const DeviceInfo &) = default;
};

} // namespace tw
