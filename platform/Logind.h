#pragma once
// Where systemd-logind answers on the system bus: the names that the sleep inhibitor and the
// sleep events address.

namespace tw::logind {

inline constexpr auto kService = "org.freedesktop.login1";
inline constexpr auto kPath = "/org/freedesktop/login1";
inline constexpr auto kManager = "org.freedesktop.login1.Manager";

} // namespace tw::logind
