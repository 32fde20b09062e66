// The standard folders: a base directory variable that is not an absolute path is ignored and
// its default under HOME stands in, for every folder the program builds a path from.
#include "platform/LoginItem.h"
#include "platform/StandardPaths.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::ScopedEnvironment;

namespace {

class StandardPathsTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared and destroyed in reverse. The folder has to
    // stand first, because the next member reads home.path() while it is being built, and it is
    // then still there for as long as that member lives.
    QTemporaryDir home;
    ScopedEnvironment homeVariable{"HOME", home.path().toUtf8()};
};

TEST_F(StandardPathsTest, ARelativeOrEmptyBaseDirectoryFallsBackToItsDefault)
{
    const QString h = home.path();
    const struct {
        const char *variable;
        XdgHome kind;
        // A null pointer means the variable is absent, an empty string that it is set to nothing.
        // Both are expected to give the default.
        const char *value;
        QString expected;
    } cases[] = {
        {"XDG_DATA_HOME", XdgHome::data, "/srv/data", QStringLiteral("/srv/data")},
        {"XDG_DATA_HOME", XdgHome::data, "/srv//data/", QStringLiteral("/srv/data")},
        {"XDG_DATA_HOME", XdgHome::data, "data", h + QStringLiteral("/.local/share")},
        {"XDG_DATA_HOME", XdgHome::data, "./data", h + QStringLiteral("/.local/share")},
        {"XDG_DATA_HOME", XdgHome::data, "../data", h + QStringLiteral("/.local/share")},
        {"XDG_DATA_HOME", XdgHome::data, "~/data", h + QStringLiteral("/.local/share")},
        {"XDG_DATA_HOME", XdgHome::data, "", h + QStringLiteral("/.local/share")},
        {"XDG_DATA_HOME", XdgHome::data, nullptr, h + QStringLiteral("/.local/share")},
        {"XDG_CONFIG_HOME", XdgHome::config, "/srv/config", QStringLiteral("/srv/config")},
        {"XDG_CONFIG_HOME", XdgHome::config, "config", h + QStringLiteral("/.config")},
        {"XDG_CONFIG_HOME", XdgHome::config, "", h + QStringLiteral("/.config")},
        {"XDG_STATE_HOME", XdgHome::state, "/srv/state", QStringLiteral("/srv/state")},
        {"XDG_STATE_HOME", XdgHome::state, "state", h + QStringLiteral("/.local/state")},
        {"XDG_STATE_HOME", XdgHome::state, nullptr, h + QStringLiteral("/.local/state")},
        {"XDG_CACHE_HOME", XdgHome::cache, "/srv/cache", QStringLiteral("/srv/cache")},
        {"XDG_CACHE_HOME", XdgHome::cache, ".cache", h + QStringLiteral("/.cache")},
    };
    for (const auto &c : cases) {
        // The null test is needed because appending a null char pointer to a std::string is
        // undefined.
        SCOPED_TRACE(std::string(c.variable) + (c.value ? std::string("=") + c.value : std::string(" unset")));
        ScopedEnvironment variable(c.variable, c.value);
        // An absent variable is a case of its own, so it is removed here and not merely left
        // empty.
        if (!c.value)
            qunsetenv(c.variable);
        // The strings are compared exactly, so an accepted path must also come back tidied:
        // "/srv//data/" gives "/srv/data". "~/data" gives the default, since it does not start
        // with a slash and no shell has expanded it.
        EXPECT_EQ(xdgHome(c.kind), c.expected);
    }
}

TEST_F(StandardPathsTest, ARelativeRuntimeDirectoryOrDataDirectoryIsIgnored)
{
    {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", "run/user");
        // This folder has no default under HOME, so a relative value yields no folder at all.
        EXPECT_EQ(xdgRuntimeDir(), std::nullopt);
    }
    {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", "/run/user/1000");
        EXPECT_EQ(xdgRuntimeDir(), QStringLiteral("/run/user/1000"));
    }
    // Stays in force to the end of the test, so both lists below must begin with the default under
    // HOME and not with "share".
    ScopedEnvironment data("XDG_DATA_HOME", "share");
    {
        ScopedEnvironment dirs("XDG_DATA_DIRS", "relative:/opt/share/:/usr/share:share:/usr/share");
        // Of the five parts, "relative" and "share" are dropped, "/opt/share/" loses its slash and
        // the second "/usr/share" is a duplicate. Two remain, in their given order, behind the
        // user's own folder.
        EXPECT_EQ(xdgDataDirs(), (QStringList{home.path() + QStringLiteral("/.local/share"), QStringLiteral("/opt/share"),
                                              QStringLiteral("/usr/share")}));
    }
    ScopedEnvironment dirs("XDG_DATA_DIRS", "");
    // An empty list counts as no list, so the two system folders stand in, again after the user's
    // own.
    EXPECT_EQ(xdgDataDirs(), (QStringList{home.path() + QStringLiteral("/.local/share"), QStringLiteral("/usr/local/share"),
                                          QStringLiteral("/usr/share")}));
}

// The files of ours that the desktop reads land under HOME, never under the working directory,
// and a desktop entry lying in a relative "applications" folder is not taken for the user's.
TEST_F(StandardPathsTest, OurDesktopFilesNeverFollowARelativeBaseDirectory)
{
    QTemporaryDir work;
    const QString before = QDir::currentPath();
    // From here on "share" and "config" would resolve inside the work folder if anything followed
    // them.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    ScopedEnvironment data("XDG_DATA_HOME", "share");
    ScopedEnvironment config("XDG_CONFIG_HOME", "config");
    ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("share/applications")));
    // The file sits exactly where a lookup through the relative "share" would find it. Without it,
    // the missing result expected below would prove nothing.
    QFile decoy(work.path() + QStringLiteral("/share/applications/decoy.desktop"));
    ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
    decoy.close();

    EXPECT_EQ(userApplicationsFolder(), home.path() + QStringLiteral("/.local/share/applications"));
    EXPECT_EQ(LoginItem::entryPath(), home.path() + QStringLiteral("/.config/autostart/com.plomet.Tonewick.desktop"));
    EXPECT_EQ(findApplicationEntry(QStringLiteral("decoy.desktop")), std::nullopt);

    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".local/share/applications")));
    QFile own(home.path() + QStringLiteral("/.local/share/applications/decoy.desktop"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    // The same name is now found, although the file is empty, so the earlier miss was due to the
    // folder and not to the name or the contents.
    EXPECT_EQ(findApplicationEntry(QStringLiteral("decoy.desktop")), own.fileName());
    // This path leads back to the very file just found, yet it is refused: the lookup does not
    // accept a name that steps through folders.
    EXPECT_EQ(findApplicationEntry(QStringLiteral("../applications/decoy.desktop")), std::nullopt);
    QDir::setCurrent(before);
}

} // namespace
