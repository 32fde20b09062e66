// Fuzzes what the network hands the receiver protocol unasked: SSDP answers, UPnP device
// descriptions and push-event datagrams. Nothing may crash, and whatever is accepted keeps
// its promises (a plain http LOCATION without credentials, a host to talk to, volumes in range).
// fuzz-links: tw_receiver
#include "receiver/DescriptionParser.h"
#include "receiver/SsdpSearch.h"
#include "receiver/YXCEvent.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tw;

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    if (const auto url = locationURL(bytes)) {
        check(url->scheme() == QLatin1String("http"), "location scheme");
        check(!url->host().isEmpty(), "location host");
        check(url->userInfo().isEmpty(), "location credentials");
    }

    if (const auto description = parseDescription(bytes))
        check(!description->second.isEmpty(), "description host");

    if (const auto event = YXCEvent::parse(bytes)) {
        for (const auto &[zone, change] : event->zones)
            check(!change.volume || (*change.volume >= 0 && *change.volume <= kMaxEventVolumeStep),
                  "event volume range");
        (void)event->refreshes();
    }
    return 0;
}
