/*
 * Composes the device list as compact JSON anew on each call, from the state the fake receiver has
 * at that moment, so one closure follows input changes made between requests.
 */
#include "tests/fakes/SpotifyDevicesBesideReceiver.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tw::test {

std::function<QByteArray()> devicesBesideReceiver(const FakeReceiver &receiver, QJsonArray others)
{
    // The closure keeps this bare pointer, so the receiver must outlive it, while `others` is
    // captured as a copy.
    const FakeReceiver *source = &receiver;
    return [source, others] {
        QJsonArray devices;
        const QString input = source->state(QStringLiteral("main_getStatus")).value(QStringLiteral("input")).toString();
        const QString name =
            source->state(QStringLiteral("system_getNetworkStatus")).value(QStringLiteral("network_name")).toString();
        // An empty network name also leaves the receiver out, even on the spotify input; the reply
        // then holds just `others`.
        if (input == QLatin1String("spotify") && !name.isEmpty())
            devices.append(QJsonObject{{QStringLiteral("id"), QString::fromLatin1(kStandInReceiverDeviceID)},
                                       {QStringLiteral("name"), name},
                                       {QStringLiteral("type"), QStringLiteral("AVR")},
                                       {QStringLiteral("is_active"), false},
                                       {QStringLiteral("is_restricted"), false},
                                       {QStringLiteral("volume_percent"), 40}});
        for (const QJsonValue &device : others)
            devices.append(device);
        return QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson(QJsonDocument::Compact);
    };
}

} // namespace tw::test
