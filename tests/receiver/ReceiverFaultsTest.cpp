// The receiver client against a receiver that misbehaves: endless replies in every framing,
// an endless header, a dripping, a silent and a resetting receiver. Each costs no more
// memory than the reply's cap and leaves nothing behind for the next request.
#include "receiver/BoundedGet.h"
#include "receiver/HttpReplyReader.h"
#include "receiver/YXCClient.h"
#include "tests/fakes/FaultyReceiver.h"
#include "tests/receiver/TaskResult.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tw {
namespace {

using test::FaultyReceiver;
using Mode = FaultyReceiver::Mode;
using namespace std::chrono_literals;

// Resident memory of this process, in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    return -1;
}

std::optional<TransportError::Kind> failureKind(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const TransportError &e) {
        return e.kind();
    } catch (...) {
    }
    return std::nullopt;
}

// What the loopback connection itself may hold beyond the cap (socket buffers on both sides).
constexpr qint64 kConnectionSlack = 24 * 1024 * 1024;

TEST(ReceiverFaults, AnEndlessReplyStopsAtItsCapWhateverItsFraming)
{
    struct Case {
        const char *name;
        Mode mode;
    };
    for (const Case &c : {Case{"chunked", Mode::EndlessChunked}, Case{"length", Mode::EndlessLength},
                          Case{"no framing", Mode::EndlessUnframed}, Case{"endless header", Mode::HugeHeader}}) {
        FaultyReceiver receiver;
        receiver.setMode(c.mode);
        YXCClient client(QString::fromLatin1(receiver.host()), false);
        const qint64 before = residentBytes();
        auto result = test::runTask(client.fetch<DeviceInfo>(YXCCommand::getDeviceInfo()));
        EXPECT_EQ(failureKind(result.error), TransportError::Kind::tooLarge) << c.name;
        EXPECT_LT(receiver.bytesSent(), kMaxReceiverReplyBytes + kConnectionSlack) << c.name;
        EXPECT_LT(residentBytes() - before, kMaxReceiverReplyBytes + kConnectionSlack) << c.name;
    }
    // Album art has a cap of its own and gives no image.
    FaultyReceiver art;
    art.setMode(Mode::EndlessChunked);
    YXCClient client(QString::fromLatin1(art.host()), true);
    EXPECT_FALSE(test::valueOf(client.albumArt(QStringLiteral("/art.jpg"))));
    EXPECT_LT(art.bytesSent(), kMaxAlbumArtBytes + kConnectionSlack);
}

TEST(ReceiverFaults, TheFirstRequestAfterAnyFaultSucceeds)
{
    for (const Mode mode : {Mode::HugeHeader, Mode::EndlessChunked, Mode::Drip, Mode::Hang, Mode::ResetMidReply}) {
        FaultyReceiver receiver;
        receiver.setMode(mode);
        QNetworkRequest request(QUrl(QStringLiteral("http://") + QString::fromLatin1(receiver.host())
                                     + QStringLiteral("/YamahaExtendedControl/v1/system/getDeviceInfo")));
        auto fault = test::runTask(boundedGet(sharedReceiverSession(), request, GetLimits{500ms, kMaxReceiverReplyBytes}));
        EXPECT_TRUE(failureKind(fault.error)) << int(mode);

        // Back to normal: the next request is answered, well within the 2 s it may take.
        receiver.setMode(Mode::Normal);
        auto next = test::runTask(boundedGet(sharedReceiverSession(), request, GetLimits{2s, kMaxReceiverReplyBytes}));
        EXPECT_FALSE(next.error) << int(mode);
        EXPECT_EQ(next.value ? next.value->status : 0, 200) << int(mode);
    }
}

// At start-up the window's first paint holds the main thread for a while: the request goes
// out meanwhile, not after it.
TEST(ReceiverFaults, ARequestLeavesWhileTheCallersThreadIsBusy)
{
    FaultyReceiver receiver;
    QNetworkRequest request(QUrl(QStringLiteral("http://") + QString::fromLatin1(receiver.host())
                                 + QStringLiteral("/YamahaExtendedControl/v1/system/getDeviceInfo")));
    auto task = test::captured(boundedGet(sharedReceiverSession(), request, GetLimits{5s, kMaxReceiverReplyBytes}));
    // Busy: this thread does not return to its event loop until the receiver has the request.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (receiver.requests() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(receiver.requests(), 1);
    const auto result = QCoro::waitFor(std::move(task));
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.value ? result.value->status : 0, 200);
}

TEST(HttpReplyReader, ReadsEveryFramingWhateverTheSplit)
{
    using State = HttpReplyReader::State;
    struct Case {
        const char *name;
        QByteArray bytes;
        State state; // after the bytes and the end of the connection
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", State::Complete, 200, "hello"},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\nA\r\n, world!!!\r\n0\r\nT: 1\r\n\r\n",
         State::Complete, 200, "hello, world!!!"},
        {"until the end", "HTTP/1.0 404 Not Found\nContent-Type: text/html\n\n<html>", State::Complete, 404, "<html>"},
        {"interim reply first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         State::Complete, 200, "ok"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", State::Complete, 204, ""},
        {"length cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", State::Malformed, 200, "hello"},
        {"chunk cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", State::Malformed, 200, "hel"},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", State::Malformed, 200, ""},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", State::Malformed, 0, ""},
        {"announced beyond the cap", "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n", State::TooLarge, 200, ""},
        {"chunk beyond the cap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n11\r\n", State::TooLarge, 200, ""},
        {"body beyond the cap", "HTTP/1.1 200 OK\r\n\r\n0123456789abcdefg", State::TooLarge, 200, ""},
        {"head beyond its bound", "HTTP/1.1 200 OK\r\nX: " + QByteArray(64, 'a') + "\r\n\r\n", State::TooLarge, 0, ""},
    };
    for (const Case &c : cases) {
        for (const qsizetype piece : {c.bytes.size(), qsizetype(1)}) {
            HttpReplyReader reader(64, 16);
            for (qsizetype i = 0; i < c.bytes.size(); i += piece)
                reader.feed(c.bytes.mid(i, piece));
            EXPECT_EQ(reader.finish(), c.state) << c.name << " in pieces of " << piece;
            EXPECT_EQ(reader.status(), c.status) << c.name;
            if (c.state != State::TooLarge) {
                EXPECT_EQ(reader.body(), c.body) << c.name;
            }
        }
    }
}

} // namespace
} // namespace tw
