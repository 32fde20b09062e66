// The folders the real program makes in a fresh home, under a umask that would open them to
// everyone: the data folder at the first launch and the scene folder with the first saved
// scene (the settings folders, made with the first changed setting, are the settings file's
// own test). Each one it makes is the user's alone; the home keeps its mode.
#include "tests/automation/AppUnderTest.h"
#include "tests/support/Await.h"
#include "tests/support/FolderModes.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

namespace tw::test {
namespace {

constexpr auto kMockToken = "folder-test-token";

TEST(PrivateFolders, EachFolderTheProgramMakesIsPrivateUnderAnOpenUmask)
{
    if (builtProgram(QStringLiteral("tonewick")).isEmpty())
        GTEST_SKIP() << "build the tonewick binary first";
    AppUnderTest app;
    const QString home = app.home() + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkdir(home));
    ASSERT_TRUE(QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    app.setEnvironment(QStringLiteral("HOME"), home);
    app.setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), QString());
    app.setEnvironment(QStringLiteral("XDG_DATA_HOME"), QString());
    const ScopedUmask open(0); // the program inherits it

    // The first launch makes the data folder; it changes no setting, so it writes no settings
    // file and makes no folder for one.
    ASSERT_TRUE(app.start({QStringLiteral("--mock")}));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(home + QStringLiteral("/.local/share")); },
                          std::chrono::seconds(20)))
        << app.log().toStdString();
    app.stop();
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.config")));

    // With the API on (the settings written as a user would, with their own umask), the first
    // saved scene makes the scene folder.
    const QString conf = home + QStringLiteral("/.config/plomet/Tonewick.conf");
    {
        const ScopedUmask users(022);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(conf).path()));
        QSettings settings(conf, QSettings::IniFormat);
        settings.setValue(QStringLiteral("apiEnabled"), true);
        settings.setValue(QStringLiteral("apiPort"), freeLoopbackPort());
        settings.setValue(QStringLiteral("apiMockToken"), QString::fromLatin1(kMockToken));
    }
    ASSERT_TRUE(app.start({QStringLiteral("--mock")}));
    const QString base = app.waitForAPI();
    ASSERT_FALSE(base.isEmpty()) << app.log().toStdString();
    const HttpReply saved = curlRequest(QStringLiteral("POST"), base + QStringLiteral("/scenes"),
                                        QString::fromLatin1(kMockToken), R"({"name":"Movie","volumeDb":-35})");
    ASSERT_EQ(saved.status, 201) << saved.body.toStdString();
    app.stop();

    EXPECT_EQ(folderMode(home), 0755);
    for (const char *made : {"/.local", "/.local/share", "/.local/share/Tonewick"})
        EXPECT_EQ(folderMode(home + QLatin1String(made)), 0700) << made;
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/.local/share/Tonewick/scenes-mock.json")));
}

} // namespace
} // namespace tw::test
