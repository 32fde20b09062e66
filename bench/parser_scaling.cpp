// Shows that the API's request parser does work linear in the size of a request however
// it is split: each request is fed one byte per read (the slowest client) and in one read,
// and the time per byte is printed for growing sizes. A parser that re-scanned its whole
// buffer on every read, shown alongside, grows quadratically.

#include "ReceiverAPI/HTTPRequestParser.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray requestWithHead(qsizetype headBytes, qsizetype bodyBytes)
{
    QByteArray request = "POST /api/v1/volume HTTP/1.1\r\nContent-Length: " + QByteArray::number(bodyBytes) + "\r\n";
    const QByteArray line = "X-Padding: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    while (request.size() + line.size() <= headBytes)
        request += line;
    request += QByteArray(headBytes - request.size(), 'b');
    request += "\r\n\r\n";
    request += QByteArray(bodyBytes, 'c');
    return request;
}

// The best of five timings, so that a busy machine disturbs the figures less.
template <typename Feed>
double nanosecondsPerByte(const QByteArray &request, int rounds, Feed feed)
{
    double best = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto start = Clock::now();
        for (int i = 0; i < rounds; ++i)
            feed(request);
        const auto elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        const double perByte = elapsed / rounds / double(request.size());
        if (attempt == 0 || perByte < best)
            best = perByte;
    }
    return best;
}

void byteByByte(const QByteArray &request)
{
    tw::HTTPRequestParser parser;
    for (qsizetype i = 0; i < request.size(); ++i) {
        if (!parser.parse(QByteArrayView(request.constData() + i, 1)).isNeedMore())
            return;
    }
}

void oneRead(const QByteArray &request)
{
    tw::HTTPRequestParser parser;
    (void)parser.parse(request);
}

// For comparison: searching the whole buffer for the blank line on every read.
void rescanning(const QByteArray &request)
{
    QByteArray buffer;
    for (qsizetype i = 0; i < request.size(); ++i) {
        buffer.append(request[i]);
        if (buffer.indexOf("\r\n\r\n") >= 0)
            return;
    }
}

} // namespace

int main()
{
    std::printf("%-12s %-10s %16s %16s %18s\n", "head bytes", "body", "byte-by-byte", "one read", "re-scan (contrast)");
    std::printf("%-12s %-10s %16s %16s %18s\n", "", "", "ns/byte", "ns/byte", "ns/byte");
    const qsizetype heads[] = {1024, 2048, 4096, 8192, 16384};
    for (qsizetype head : heads) {
        const QByteArray request = requestWithHead(head, 0);
        const int rounds = int(2'000'000 / head) + 1;
        std::printf("%-12lld %-10d %16.1f %16.1f %18.1f\n", static_cast<long long>(head), 0,
                    nanosecondsPerByte(request, rounds, byteByByte), nanosecondsPerByte(request, rounds, oneRead),
                    nanosecondsPerByte(request, std::max(1, rounds / 8), rescanning));
    }
    const qsizetype bodies[] = {4096, 16384, 65536};
    for (qsizetype body : bodies) {
        const QByteArray request = requestWithHead(1024, body);
        const int rounds = int(2'000'000 / request.size()) + 1;
        std::printf("%-12d %-10lld %16.1f %16.1f %18s\n", 1024, static_cast<long long>(body),
                    nanosecondsPerByte(request, rounds, byteByByte), nanosecondsPerByte(request, rounds, oneRead), "-");
    }
    std::printf("\nLinear work shows as a flat ns/byte column as sizes grow.\n");
    return 0;
}
