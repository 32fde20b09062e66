#pragma once
// Finds receivers on the local network: an SSDP search, the UPnP description behind each
// answer, and a confirming device-info request to each candidate. One receiver per device id,
// sorted for display.

#include "receiver/BoundedGet.h"
#include "receiver/ReceiverDiscovering.h"
#include "receiver/SsdpSearch.h"

#include <QPointer>
#include <QUrl>

#include <optional>

namespace tw {

// Bounds of one description fetch.
inline constexpr std::chrono::milliseconds kDescriptionTimeout{2000};
inline constexpr qint64 kMaxDescriptionBytes = 256 * 1024;

class ReceiverDiscovery final : public ReceiverDiscovering {
public:
    struct Options {
        SsdpSearchOptions search;
        // Tests on loopback only: the port of the confirming device-info request (a receiver
        // always answers on port 80, which is used when this is absent).
        std::optional<quint16> deviceInfoPort;
    };

    explicit ReceiverDiscovery(QNetworkAccessManager *session = sharedReceiverSession(),
                               Options options = {});

    QCoro::Task<QList<DiscoveredReceiver>> discover() override;

    // The receiver described at url, confirmed by its device info; absent when it is none.
    // Throws TransportError or YXCError.
    QCoro::Task<std::optional<DiscoveredReceiver>> describe(QUrl url);

    // The receivers of several candidates: the first to finish wins a device id; sorted.
    QCoro::Task<QList<DiscoveredReceiver>> describeAll(QList<QUrl> urls);

    // Orders for display by "name · model · host", numbers by value, case as a minor
    // difference.
    static void sortForDisplay(QList<DiscoveredReceiver> &receivers);

private:
    QPointer<QNetworkAccessManager> session_;
    Options options_;
};

} // namespace tw
