// The anchor of bench/push-pixels.sh: the simplest Qt program that shows a push datagram, a
// window of the app's size with one label that takes each datagram's text, below the app's
// window (at y 800) so neither covers the other. Prints its port.
//
//   push_label
#include <QApplication>
#include <QLabel>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("waiting"));
    label.setAlignment(Qt::AlignCenter);
    QFont font = label.font();
    font.setPixelSize(48);
    label.setFont(font);
    label.setGeometry(0, 800, 1152, 768);
    label.show();
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::LocalHost, 0))
        return 1;
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        while (socket.hasPendingDatagrams()) {
            const QByteArray datagram = socket.receiveDatagram().data();
            label.setText(QString::fromUtf8(datagram));
        }
    });
    std::printf("port %d\n", socket.localPort());
    std::fflush(stdout);
    return app.exec();
}
