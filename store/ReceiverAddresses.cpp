/*
 * Keeps the set of addresses that senders of push datagrams are checked against. reset starts over
 * for a receiver and fills the set at once for the fixture or a literal address; otherwise lookUp
 * fills it from the name, and until then isFrom is false for every sender. generation_ ties an
 * answer to the receiver it was asked for.
 */
#include "store/ReceiverAddresses.h"

#include "platform/HostLookup.h"
#include "receiver/ReceiverHost.h"
#include "store/StoreLogging.h"

namespace tw {

HostLookup systemHostLookup()
{
    return [](const QString &host, QObject *context, std::function<void(QList<QHostAddress>)> answer) {
        lookUpAddressesLater(host, context, std::move(answer));
    };
}

void ReceiverAddresses::reset(const QString &host, bool fixture)
{
    ++generation_;
    host_ = host;
    addresses_.clear();
    lookupInFlight_ = false;
    if (fixture) {
        addresses_ = {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
        return;
    }
    const QString name = receiverHostName(host_);
    QHostAddress literal;
    if (!name.isEmpty() && literal.setAddress(name))
        addresses_ = {literal};
}

void ReceiverAddresses::lookUp(QObject *context)
{
    if (lookupInFlight_ || !addresses_.isEmpty())
        return;
    const QString name = receiverHostName(host_);
    if (name.isEmpty())
        return;
    // Set before the call, so that an answer given at once clears it again instead of leaving it
    // stuck.
    lookupInFlight_ = true;
    const quint64 generation = generation_;
    lookup_(name, context, [this, generation, name](QList<QHostAddress> addresses) {
        if (generation != generation_)
            return; // a newer receiver has started its own
        lookupInFlight_ = false;
        addresses_ = std::move(addresses);
        if (addresses_.isEmpty())
            qCInfo(lcStore) << "no address for" << name << "yet; looked up again with the next push datagram";
    });
}

bool ReceiverAddresses::isFrom(const QHostAddress &sender) const
{
    // TolerantConversion lets an IPv4 address match a sender that is reported in its IPv4-mapped
    // IPv6 form.
    for (const QHostAddress &address : addresses_)
        if (address.isEqual(sender, QHostAddress::TolerantConversion))
            return true;
    return false;
}

} // namespace tw
