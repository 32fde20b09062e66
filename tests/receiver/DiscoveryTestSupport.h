#pragma once
// Pieces of the discovery tests: description files made from the real ones, and an SSDP
// responder on loopback.

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QUdpSocket>

namespace tw::test {

inline QByteArray realDescription(const char *file = "desc_WX30.xml")
{
    QFile f(QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/upnp/") + QLatin1String(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The real WX-030 description naming another friendly name and URL base.
inline QByteArray descriptionFor(const QByteArray &friendlyName, const QByteArray &urlBase)
{
    QByteArray d = realDescription();
    d.replace("<friendlyName>Badezimmer</friendlyName>",
              "<friendlyName>" + friendlyName + "</friendlyName>");
    d.replace("http://192.168.178.26:80/", urlBase);
    return d;
}

inline QByteArray ssdpAnswer(const QByteArray &location)
{
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: " + location
        + "\r\nST: urn:schemas-upnp-org:device:MediaRenderer:1\r\n\r\n";
}

// Answers every datagram it receives with its answers, sent back to the sender.
class SsdpResponder {
public:
    SsdpResponder(QList<QByteArray> answers, const QHostAddress &address = QHostAddress::LocalHost,
                  quint16 port = 0)
        : answers_(std::move(answers))
    {
        bound_ = socket_.bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
        QObject::connect(&socket_, &QUdpSocket::readyRead, &socket_, [this] { answer(); });
    }

    bool joinGroup(const QHostAddress &group)
    {
        return socket_.joinMulticastGroup(group);
    }

    bool isBound() const { return bound_; }
    quint16 port() const { return socket_.localPort(); }
    const QList<QByteArray> &received() const { return received_; }

private:
    void answer()
    {
        while (socket_.hasPendingDatagrams()) {
            QHostAddress from;
            quint16 fromPort = 0;
            QByteArray datagram(int(socket_.pendingDatagramSize()), '\0');
            socket_.readDatagram(datagram.data(), datagram.size(), &from, &fromPort);
            received_.append(datagram);
            for (const QByteArray &a : answers_)
                socket_.writeDatagram(a, from, fromPort);
        }
    }

    QUdpSocket socket_;
    QList<QByteArray> answers_;
    QList<QByteArray> received_;
    bool bound_ = false;
};

} // namespace tw::test
