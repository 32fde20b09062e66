// Registering this program as the tonewick: link handler in a private data folder: a link that
// another program left at the entry's path is replaced by our entry, never written through.
#include "platform/StandardPaths.h"
#include "platform/UrlSchemeHandler.h"
#include "tests/app/PrivateXdgDirs.h"
#include "tests/support/Await.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tw;

namespace {

const UrlSchemeHandler kHandler{QStringLiteral("tonewick"), QStringLiteral("com.plomet.Tonewick.UrlHandler.desktop"),
                                QStringLiteral("Tonewick"), QStringLiteral("/opt/tonewick/bin/tonewick")};

TEST(UrlSchemeHandler, ALinkAtTheEntrysPathIsReplacedAndItsTargetLeftAlone)
{
    tw::test::PrivateXdgDirs xdg;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("authorized_keys"));
    const QByteArray keys = "ssh-ed25519 AAAAC3Nza precious@host\n";
    ASSERT_TRUE(QDir().mkpath(userApplicationsFolder()));
    const QString entry = QDir(userApplicationsFolder()).filePath(kHandler.entryName);
    ASSERT_TRUE(tw::test::plantLink(entry, target, keys));

    EXPECT_EQ(tw::test::await(ensureUrlSchemeHandler(kHandler)), entry);

    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), keys) << "the registration wrote through the link";
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(entry).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "the entry's path is still a link";
    QFile written(entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), urlSchemeHandlerEntry(kHandler).value());
}

// A relative XDG_CONFIG_HOME or XDG_DATA_HOME is no folder to this program, and so none to the
// desktop tools it starts either: xdg-mime records the handler in the user's own mimeapps.list
// under HOME, never in a folder of the working directory.
TEST(UrlSchemeHandler, TheDesktopToolsWorkInTheFoldersThisProgramResolved)
{
    if (findProgram(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed";
    QTemporaryDir home;
    QTemporaryDir work;
    const tw::test::ScopedEnvironment homeVariable("HOME", home.path().toUtf8());
    const tw::test::ScopedEnvironment config("XDG_CONFIG_HOME", "config");
    const tw::test::ScopedEnvironment data("XDG_DATA_HOME", "share");
    // The generic desktop: xdg-mime then keeps the choice in $XDG_CONFIG_HOME/mimeapps.list.
    const tw::test::ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));

    const std::optional<QString> written = tw::test::await(ensureUrlSchemeHandler(kHandler));
    QDir::setCurrent(before);
    EXPECT_EQ(written, home.path() + QStringLiteral("/.local/share/applications/") + kHandler.entryName);
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList())
        << "a tool wrote into the working directory";
    QFile choices(home.path() + QStringLiteral("/.config/mimeapps.list"));
    ASSERT_TRUE(choices.open(QIODevice::ReadOnly));
    EXPECT_TRUE(choices.readAll().contains("x-scheme-handler/tonewick=" + kHandler.entryName.toUtf8()));
}

} // namespace
