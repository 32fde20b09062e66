#include "store/AppSettings.h"
#include "store/SettingsDomain.h"

#include "platform/SettingsFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FolderModes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SpecialFiles.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tw::AppSettings;

namespace {

class AppSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("plomet/Tonewick.conf")); }
    std::unique_ptr<tw::SettingsFile> open() { return tw::openSettingsFile(path()); }
};

} // namespace

TEST_F(AppSettingsTest, EmptyDomainGivesDefaults)
{
    auto domain = open();
    ASSERT_TRUE(domain);
    AppSettings s(*domain);
    EXPECT_FALSE(s.frontPanelDisplay());
    EXPECT_EQ(s.host(), QString());
    EXPECT_FALSE(s.deviceID().has_value());
    EXPECT_EQ(s.maxVolumeDB(), -20.0);
    // The build's client id, empty unless TONEWICK_SPOTIFY_CLIENT_ID was set.
    EXPECT_EQ(s.spotifyClientID(), QStringLiteral(TONEWICK_SPOTIFY_CLIENT_ID));
}

TEST_F(AppSettingsTest, FileIsOwnerOnlyAndKeysAreTopLevel)
{
    {
        auto domain = open();
        AppSettings s(*domain);
        s.setHost(QStringLiteral(" 192.168.1.20 "));
        s.setMaxVolumeDB(-15.5);
        s.setFrontPanelDisplay(true);
        s.setDeviceID(QStringLiteral("ABC"));
    }
    const auto perms = QFile::permissions(path());
    // Owner read/write only, also after QSettings replaced the file on sync.
    EXPECT_EQ(perms, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    auto domain = open();
    AppSettings again(*domain);
    EXPECT_EQ(again.host(), QStringLiteral(" 192.168.1.20 ")); // untrimmed
    EXPECT_EQ(again.maxVolumeDB(), -15.5);
    EXPECT_TRUE(again.frontPanelDisplay());
    EXPECT_EQ(again.deviceID(), QStringLiteral("ABC"));
    // As QSettings reads it: every key at the top level, in its "[General]" section.
    QSettings qt(path(), QSettings::IniFormat);
    EXPECT_EQ(qt.childGroups(), QStringList());
    EXPECT_EQ(qt.value(QStringLiteral("receiverHost")).toString(), QStringLiteral(" 192.168.1.20 "));
    EXPECT_EQ(qt.value(QStringLiteral("maxVolumeDB")).toDouble(), -15.5);
    EXPECT_TRUE(qt.value(QStringLiteral("frontPanelDisplay")).toBool());
}

// The first launch makes the settings folders (~/.config among them) before QSettings writes:
// each one made is the user's alone whatever the umask, and a folder that was there keeps its
// mode.
TEST_F(AppSettingsTest, EachFolderMadeForTheFileIsPrivateUnderAnyUmask)
{
    const tw::test::ScopedUmask open(0);
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                      | QFile::ExeOther));
    const QString file = dir.filePath(QStringLiteral("home/.config/plomet/Tonewick.conf"));
    {
        auto domain = tw::openSettingsFile(file);
        ASSERT_TRUE(domain);
        AppSettings(*domain).setHost(QStringLiteral("receiver.local"));
    }
    EXPECT_EQ(tw::test::folderMode(dir.path()), 0755);
    for (const char *made : {"home", "home/.config", "home/.config/plomet"})
        EXPECT_EQ(tw::test::folderMode(dir.filePath(QLatin1String(made))), 0700) << made;
    EXPECT_EQ(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                            | QFileDevice::WriteUser);
}

TEST_F(AppSettingsTest, MaxVolumeReadsOnlyFiniteNumbers)
{
    struct Case {
        QVariant stored;
        double expected;
    };
    const Case cases[] = {
        {QVariant(-15), -15.0},
        {QVariant(QStringLiteral("loud")), -20.0},
        {QVariant(QStringLiteral("nan")), -20.0},
        {QVariant(QStringLiteral("inf")), -20.0},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), -20.0},
        {QVariant(-32.5), -32.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        auto domain = open();
        ASSERT_EQ(domain->setValue(QStringLiteral("maxVolumeDB"), c.stored), std::nullopt);
        auto reread = open();
        EXPECT_EQ(AppSettings(*reread).maxVolumeDB(), c.expected);
    }
}

TEST_F(AppSettingsTest, AssignmentWritesAndNotifiesOnlyOnChange)
{
    auto domain = open();
    AppSettings s(*domain);
    QSignalSpy hostSpy(&s, &AppSettings::hostChanged);
    QSignalSpy capSpy(&s, &AppSettings::maxVolumeDBChanged);
    QSignalSpy idSpy(&s, &AppSettings::deviceIDChanged);

    s.setHost(QString());
    s.setMaxVolumeDB(-20.0);
    s.setFrontPanelDisplay(false);
    EXPECT_EQ(hostSpy.count(), 0);
    EXPECT_FALSE(QFile::exists(path())); // the values held already: nothing is written
    s.setHost(QStringLiteral("amp.local"));
    EXPECT_EQ(hostSpy.count(), 1);

    s.setMaxVolumeDB(-20.0);
    EXPECT_EQ(capSpy.count(), 0);
    s.setMaxVolumeDB(std::nan(""));
    s.setMaxVolumeDB(std::nan(""));
    EXPECT_EQ(capSpy.count(), 2); // NaN always notifies
    EXPECT_EQ(s.maxVolumeDB(), -20.0); // but never reads as a cap that caps nothing

    s.setDeviceID(std::nullopt);
    EXPECT_EQ(idSpy.count(), 0);
    s.setDeviceID(QStringLiteral("X1"));
    s.setDeviceID(std::nullopt);
    EXPECT_EQ(idSpy.count(), 2);
    EXPECT_FALSE(domain->contains(QStringLiteral("receiverDeviceID")));
    EXPECT_FALSE(AppSettings(*domain).deviceID().has_value());
}

TEST_F(AppSettingsTest, StoredClientIDWinsOverTheBuiltInOne)
{
    auto domain = open();
    ASSERT_EQ(domain->setValue(QStringLiteral("spotifyClientID"), QStringLiteral("mine")), std::nullopt);
    EXPECT_EQ(AppSettings(*domain).spotifyClientID(), QStringLiteral("mine"));
    ASSERT_EQ(domain->setValue(QStringLiteral("spotifyClientID"), QString()), std::nullopt);
    EXPECT_EQ(AppSettings(*domain).spotifyClientID(), QString());
}

// A change that the file could not take (it was full) holds for the run; assigning the same
// value again once the file takes writes writes it, and the value is no longer one that holds
// only for this run. An assignment of a value that is on disk writes nothing.
TEST_F(AppSettingsTest, AValueWhoseWriteFailedIsWrittenWhenAssignedAgain)
{
    auto domain = open();
    AppSettings s(*domain);
    s.setHost(QStringLiteral("amp.local"));
    const QByteArray saved = tw::test::fileBytes(path());
    QSignalSpy hostSpy(&s, &AppSettings::hostChanged);
    QSignalSpy unsavedSpy(&s, &AppSettings::unsavedSettingsChanged);
    const auto unsavedKeys = [&domain] {
        QStringList keys;
        for (const tw::SettingsFile::Unsaved &unsaved : domain->unsaved())
            keys.append(unsaved.key);
        return keys;
    };
    {
        const tw::test::ScopedFileSizeLimit full(16);
        s.setHost(QStringLiteral("other.local"));
        s.setDeviceID(QStringLiteral("X1"));
        s.setHost(QStringLiteral("other.local")); // fails again: still held, still unsaved
    }
    EXPECT_EQ(s.host(), QStringLiteral("other.local"));
    EXPECT_EQ(s.deviceID(), QStringLiteral("X1"));
    EXPECT_EQ(tw::test::fileBytes(path()), saved);
    EXPECT_EQ(unsavedKeys(), (QStringList{QStringLiteral("receiverHost"), QStringLiteral("receiverDeviceID")}));
    EXPECT_TRUE(domain->unsaved().front().reason.startsWith(path())) << domain->unsaved().front().reason.toStdString();
    EXPECT_EQ(hostSpy.count(), 1);
    EXPECT_EQ(unsavedSpy.count(), 3);

    s.setHost(QStringLiteral("other.local"));
    EXPECT_EQ(hostSpy.count(), 1); // no change to hear of
    EXPECT_EQ(unsavedSpy.count(), 4);
    EXPECT_EQ(unsavedKeys(), QStringList{QStringLiteral("receiverDeviceID")});
    EXPECT_EQ(AppSettings(*open()).host(), QStringLiteral("other.local"));

    // Back to the value on disk: nothing to write, and nothing held only for this run.
    s.setDeviceID(std::nullopt);
    EXPECT_EQ(unsavedKeys(), QStringList());
    EXPECT_EQ(unsavedSpy.count(), 5);
    const QByteArray now = tw::test::fileBytes(path());
    EXPECT_FALSE(now.contains("receiverDeviceID")) << now.toStdString();
    s.setHost(QStringLiteral("other.local"));
    s.setDeviceID(std::nullopt);
    EXPECT_EQ(unsavedSpy.count(), 5);
    EXPECT_EQ(tw::test::fileBytes(path()), now);
}
