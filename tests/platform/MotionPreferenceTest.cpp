// The desktop's reduce-motion choice, read from a settings portal on the test's session bus:
// animations off means reduce motion; a change is followed; no portal means motion allowed.
#include "platform/MotionPreference.h"
#include "tests/support/Await.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

#include <gtest/gtest.h>

using namespace tw;

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The portal's Settings interface, answering one setting.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    bool animations = false;

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        // The portal wraps the value twice.
        if (group == QStringLiteral("org.gnome.desktop.interface") && key == QStringLiteral("enable-animations"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(animations)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
    }
};
} // namespace

TEST(MotionPreference, FollowsTheDesktopsAnimationsSwitch)
{
    // The portal on a connection of its own, as a separate process would be.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    ASSERT_TRUE(bus.isConnected());
    if (bus.interface()->isServiceRegistered(kService))
        GTEST_SKIP() << "a settings portal already runs on this bus";
    {
        MotionPreference none;
        EXPECT_FALSE(none.reduceMotion()); // no portal: animations count as on
    }
    FakeSettingsPortal portal;
    ASSERT_TRUE(bus.registerObject(kPath, &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(kService));

    MotionPreference preference;
    EXPECT_TRUE(test::waitUntil([&] { return preference.reduceMotion(); }));

    QDBusMessage changed = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    changed << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations")
            << QVariant::fromValue(QDBusVariant(true));
    bus.send(changed);
    EXPECT_TRUE(test::waitUntil([&] { return !preference.reduceMotion(); }));

    bus.unregisterService(kService);
    bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}

#include "MotionPreferenceTest.moc"
