// libFuzzer target: the local API's HTTP request parser. The first byte picks how the rest
// is split into reads; a request whose head fits the limit must give the same outcome split
// or whole, and every outcome must serialise as a reply.
// fuzz-links: tw_ReceiverAPI

#include "ReceiverAPI/HTTPRequestParser.h"
#include "ReceiverAPI/HTTPResponse.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr qsizetype kFuzzMaxBody = 1024; // small, so bodies complete often

tw::HTTPRequestParser::State parseInReads(QByteArrayView bytes, qsizetype readSize)
{
    tw::HTTPRequestParser parser(tw::kMaxHeaderBytes, kFuzzMaxBody);
    tw::HTTPRequestParser::State state;
    for (qsizetype at = 0; at < bytes.size(); at += readSize) {
        state = parser.parse(bytes.sliced(at, std::min(readSize, bytes.size() - at)));
        if (!state.isNeedMore())
            break;
    }
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype readSize = 1 + data[0] % 64;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);

    tw::HTTPRequestParser whole(tw::kMaxHeaderBytes, kFuzzMaxBody);
    const auto wholeState = whole.parse(bytes);
    const auto splitState = parseInReads(bytes, readSize);
    if (bytes.size() <= tw::kMaxHeaderBytes && !(wholeState == splitState))
        __builtin_trap();

    if (wholeState.isFailed()) {
        const QByteArray reply = tw::HTTPResponse::error(wholeState.error()).serialized();
        if (!reply.startsWith("HTTP/1.1 4") && !reply.startsWith("HTTP/1.1 5"))
            __builtin_trap();
    } else if (wholeState.isComplete()) {
        const auto &request = wholeState.request();
        if (request.body.size() > kFuzzMaxBody || request.method != request.method.toUpper())
            __builtin_trap();
        for (const QString &segment : request.pathSegments) {
            if (segment.isEmpty())
                __builtin_trap();
        }
    }
    return 0;
}
