// Registering this program as the tonewick: link handler in a private data folder: a link that
// another program left at the entry's path is replaced by our entry, never written through.
#include "platform/StandardPaths.h"
#include "platform/UrlSchemeHandler.h"
#include "tests/app/PrivateXdgDirs.h"
#include "tests/support/Await.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/PlantedLink.h"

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

} // namespace
