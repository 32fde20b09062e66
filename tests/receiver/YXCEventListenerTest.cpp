#include "receiver/YXCEventListener.h"

#include "tests/receiver/TaskResult.h"
#include "tests/support/Await.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace tw {
namespace {

struct Received {
    QList<EventDatagram> datagrams;
    QList<qsizetype> handedOn; // how many each call of the handler brought
    YXCEventListener::DatagramsHandler handler()
    {
        return [this](const QList<EventDatagram> &read) {
            datagrams.append(read);
            handedOn.append(read.size());
        };
    }
};

void sendFrom(QUdpSocket &socket, const QByteArray &bytes, quint16 port)
{
    ASSERT_EQ(socket.writeDatagram(bytes, QHostAddress::LocalHost, port), bytes.size());
}

TEST(YXCEventListenerTest, FallsBackWhenThePreferredPortIsHeldAndDeliversWithSender)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    const quint16 held = holder.localPort();

    Received received;
    YXCEventListener listener;
    listener.setOnDatagrams(received.handler());
    const quint16 port = test::valueOf(listener.start(held));
    EXPECT_NE(port, 0);
    EXPECT_NE(port, held);
    EXPECT_EQ(listener.port(), port);

    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress::LocalHost, 0));
    sendFrom(sender, R"({"main":{"volume":1}})", port);
    ASSERT_TRUE(test::waitUntil([&] { return received.datagrams.size() == 1; }));
    EXPECT_EQ(received.datagrams[0].bytes, QByteArray(R"({"main":{"volume":1}})"));
    EXPECT_EQ(received.datagrams[0].sender, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(received.datagrams[0].senderPort, sender.localPort());

    // The largest datagram there is arrives whole.
    const QByteArray largest(65507, 'x');
    sendFrom(sender, largest, port);
    ASSERT_TRUE(test::waitUntil([&] { return received.datagrams.size() == 2; }));
    EXPECT_EQ(received.datagrams[1].bytes, largest);
}

TEST(YXCEventListenerTest, BindsThePreferredPortWhenFree)
{
    // Learn a free port, release it, and ask for it.
    quint16 free = 0;
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0));
        free = probe.localPort();
    }
    YXCEventListener listener;
    EXPECT_EQ(test::valueOf(listener.start(free)), free);

    // 41100 itself may be held by another program on this machine: either way a port comes back.
    YXCEventListener usual;
    const quint16 port = test::valueOf(usual.start(kPreferredEventPort));
    EXPECT_NE(port, 0);
}

TEST(YXCEventListenerTest, SkipsEmptyDatagramsAndKeepsOneFlowPerSender)
{
    Received received;
    YXCEventListener listener;
    listener.setOnDatagrams(received.handler());
    const quint16 port = test::valueOf(listener.start(0));

    QUdpSocket first, second;
    ASSERT_TRUE(first.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(second.bind(QHostAddress::LocalHost, 0));
    sendFrom(first, QByteArray(), port);
    sendFrom(first, "a", port);
    sendFrom(second, "b", port);
    sendFrom(first, "c", port);
    ASSERT_TRUE(test::waitUntil([&] { return received.datagrams.size() == 3; }));
    EXPECT_EQ(received.datagrams[0].bytes, "a");
    EXPECT_EQ(received.datagrams[2].bytes, "c");
    EXPECT_EQ(listener.flows(),
              (QList<EventFlow>{{QHostAddress(QHostAddress::LocalHost), first.localPort()},
                                {QHostAddress(QHostAddress::LocalHost), second.localPort()}}));
}

TEST(YXCEventListenerTest, WhatWaitsInTheSocketIsHandedOnAtOnceEachRepeatOnceAndAtItsOwnSize)
{
    Received received;
    YXCEventListener listener;
    listener.setOnDatagrams(received.handler());
    const quint16 port = test::valueOf(listener.start(0));

    // Loopback datagrams are in the socket when the send returns: all of these wait there
    // before the event loop turns.
    QUdpSocket first, second;
    ASSERT_TRUE(first.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(second.bind(QHostAddress::LocalHost, 0));
    const QByteArray a = R"({"main":{"status_updated":true}})";
    const QByteArray b = R"({"main":{"volume":3}})";
    for (int i = 0; i < 60; ++i)
        sendFrom(first, a, port);
    sendFrom(first, b, port);
    for (int i = 0; i < 60; ++i)
        sendFrom(first, a, port);
    sendFrom(second, a, port);
    sendFrom(first, b + " ", port);

    ASSERT_TRUE(test::waitUntil([&] { return !received.handedOn.isEmpty(); }));
    EXPECT_EQ(received.handedOn, QList<qsizetype>{4});
    QStringList seen;
    for (const EventDatagram &datagram : received.datagrams) {
        seen << QString::fromUtf8(datagram.bytes) + QStringLiteral(" from ") + QString::number(datagram.senderPort);
        EXPECT_LT(datagram.bytes.capacity(), 1024); // not a buffer of the largest datagram
    }
    const QString fromFirst = QStringLiteral(" from ") + QString::number(first.localPort());
    const QString fromSecond = QStringLiteral(" from ") + QString::number(second.localPort());
    EXPECT_EQ(seen, (QStringList{QString::fromUtf8(b) + fromFirst, QString::fromUtf8(a) + fromFirst,
                                 QString::fromUtf8(a) + fromSecond, QString::fromUtf8(b + " ") + fromFirst}));

    // Beyond a turn's share, the rest waits for the next turn; nothing is lost (the socket
    // holds a few hundred short datagrams).
    received = Received();
    listener.setOnDatagrams(received.handler());
    constexpr int kSent = YXCEventListener::kMaxDatagramsPerTurn + 10;
    for (int i = 0; i < kSent; ++i)
        sendFrom(first, QByteArray::number(i), port);
    ASSERT_TRUE(test::waitUntil([&] { return received.datagrams.size() == kSent; }));
    EXPECT_EQ(received.handedOn.front(), YXCEventListener::kMaxDatagramsPerTurn);
    EXPECT_EQ(received.datagrams.back().bytes, QByteArray::number(kSent - 1));
}

TEST(YXCEventListenerTest, AStreamOfDatagramsIsReadInBatchesAPauseApartAndNoneIsLost)
{
    // A sender that sends a datagram every 0.5 ms: read as each comes, that is a wake-up and a
    // handing-on per datagram; read after each pause, one per pause.
    Received received;
    YXCEventListener listener;
    listener.setOnDatagrams(received.handler());
    const quint16 port = test::valueOf(listener.start(0));
    constexpr int kSent = 200;
    std::atomic<qint64> sendingMs{0};
    std::thread sender([&] {
        QUdpSocket socket;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kSent; ++i) {
            socket.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost, port);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        sendingMs = clock.elapsed();
    });
    const bool all = test::waitUntil([&] { return received.datagrams.size() == kSent; });
    sender.join();
    ASSERT_TRUE(all) << received.datagrams.size() << " of " << kSent;
    for (int i = 0; i < kSent; ++i)
        ASSERT_EQ(received.datagrams[i].bytes, QByteArray::number(i));
    // Timers may end a little early (5 %); a slow sender only makes fewer batches.
    const double pause = 0.9 * double(YXCEventListener::kReadSpacing.count());
    EXPECT_LE(received.handedOn.size(), qsizetype(double(sendingMs) / pause) + 2)
        << "sending took " << sendingMs << " ms";
    EXPECT_GE(received.handedOn.size(), 2);
}

TEST(YXCEventListenerTest, StopClosesThePortAtOnceAndDeliversNothingMore)
{
    Received received;
    auto listener = std::make_unique<YXCEventListener>();
    listener->setOnDatagrams(received.handler());
    const quint16 port = test::valueOf(listener->start(0));
    listener->stop();
    EXPECT_FALSE(listener->isListening());
    EXPECT_TRUE(listener->flows().isEmpty());

    // A new listener gets the very same port without waiting.
    YXCEventListener next;
    EXPECT_EQ(test::valueOf(next.start(port)), port);

    QUdpSocket sender;
    sendFrom(sender, "late", port);
    QCoreApplication::processEvents();
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(received.datagrams.isEmpty());
}

} // namespace
} // namespace tw
