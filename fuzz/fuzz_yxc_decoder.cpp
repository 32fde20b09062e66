// Fuzzes the receiver reply decoder: any bytes either decode or throw YXCDecodingError, for
// every model, and whatever decodes encodes back to an equal value.
// fuzz-links: tw_receiver
#include "receiver/DeviceInfo.h"
#include "receiver/Features.h"
#include "receiver/NameText.h"
#include "receiver/NetworkStatus.h"
#include "receiver/PlayInfo.h"
#include "receiver/SignalInfo.h"
#include "receiver/YXCDecoder.h"
#include "receiver/YXCEncoder.h"
#include "receiver/ZoneStatus.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tw;

namespace {

template <class T>
void decodeAndRoundTrip(const QByteArray &data)
{
    try {
        const T value = YXCDecoder::decode<T>(data);
        const QByteArray encoded = YXCEncoder::encode(value);
        if (!(YXCDecoder::decode<T>(encoded) == value)) {
            std::fprintf(stderr, "round trip changed the value: %s\n", encoded.constData());
            std::abort();
        }
    } catch (const YXCDecodingError &error) {
        if (error.message().isEmpty())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
    try {
        YXCDecoder::decode<YXCDecoder::Envelope>(data);
    } catch (const YXCDecodingError &) {
    }
    decodeAndRoundTrip<DeviceInfo>(data);
    decodeAndRoundTrip<ZoneStatus>(data);
    decodeAndRoundTrip<PlayInfo>(data);
    decodeAndRoundTrip<NameText>(data);
    decodeAndRoundTrip<Features>(data);
    decodeAndRoundTrip<NetworkStatus>(data);
    decodeAndRoundTrip<SignalInfo>(data);
    return 0;
}
