/*
 * Mirrors one desktop setting into a flag over the session bus. The constructor subscribes to
 * changes, then sends an asynchronous read. Both the reply and later signals pass through unwrap,
 * are inverted, and reach setReduceMotion, which stores the flag and notifies listeners. Without a
 * session bus, the flag changes only through direct calls to that setter.
 */
#include "platform/MotionPreference.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace tw {
namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");

// The portal wraps the value in one or two variants.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

MotionPreference &MotionPreference::shared()
{
    // Never deleted, so no destructor runs during static teardown, when Qt's own objects may
    // already be gone.
    static auto *instance = new MotionPreference();
    return *instance;
}

MotionPreference::MotionPreference(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read, so a change made while the read is under way is not missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QDBusMessage)));
    read();
}

void MotionPreference::setReduceMotion(bool on)
{
    // Setting the same value again emits nothing.
    if (on == reduceMotion_)
        return;
    reduceMotion_ = on;
    Q_EMIT reduceMotionChanged(on);
}

void MotionPreference::read()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error reply, which includes the 2000 ms timeout, leaves the flag as it was.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        const QVariant value = unwrap(reply.arguments().constFirst());
        if (value.typeId() == QMetaType::Bool)
            setReduceMotion(!value.toBool());
    });
}

void MotionPreference::onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    // The size check must come first, since it guards the three indexed arguments: group, key and
    // value.
    if (args.size() < 3 || args[0].toString() != kGroup || args[1].toString() != kKey)
        return;
    const QVariant v = unwrap(args[2]);
    // The senses are opposite: animations false gives reduceMotion true. A value of another type
    // is ignored.
    if (v.typeId() == QMetaType::Bool)
        setReduceMotion(!v.toBool());
}

} // namespace tw
