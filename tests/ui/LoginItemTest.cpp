// Opening at login: the autostart entry's four statuses, a register/unregister round trip that
// desktop-file-validate accepts, and the "Startup" section over it, all in a private
// XDG_CONFIG_HOME.
#include "platform/LoginItem.h"
#include "tests/app/PrivateXdgDirs.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/QtPrinters.h"
#include "ui/Settings/LoginItemModel.h"
#include "ui/Settings/LoginItemSection.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/FolderModes.h"
#include "tests/support/ScopedEnvironment.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tw;

namespace {

class LoginItemTest : public ::testing::Test {
protected:
    LoginItemTest()
    {
        // A program whose path needs every kind of quoting an Exec key knows.
        const QString folder = programs.path() + QStringLiteral("/odd \"dir\" $HOME `x` \\ 100%");
        QDir().mkpath(folder);
        program = folder + QStringLiteral("/tonewick");
        QFile file(program);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    void writeEntry(const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(LoginItem::entryPath()).absolutePath());
        QFile file(LoginItem::entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray entryText() const
    {
        QFile file(LoginItem::entryPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    tw::test::PrivateXdgDirs xdg;
    QTemporaryDir programs;
    QString program;
};

TEST_F(LoginItemTest, StatusFromTheEntry)
{
    EXPECT_EQ(LoginItem::entryPath(), xdg.configHome() + QStringLiteral("/autostart/com.plomet.Tonewick.desktop"));
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=Tonewick\n";
    const struct {
        const char *what;
        QByteArray entry;
        LoginItemStatus status;
    } cases[] = {
        {"on", head + "Exec=/bin/sh\n", LoginItemStatus::enabled},
        {"on, a program on PATH with arguments", head + "Exec=sh --settings %u\n", LoginItemStatus::enabled},
        {"hidden by the desktop", head + "Exec=/bin/sh\nHidden=true\n", LoginItemStatus::requiresApproval},
        {"switched off in GNOME", head + "Exec=/bin/sh\nX-GNOME-Autostart-enabled=false\n",
         LoginItemStatus::requiresApproval},
        {"switched on in GNOME", head + "Exec=/bin/sh\nX-GNOME-Autostart-enabled=true\nHidden=false\n",
         LoginItemStatus::enabled},
        {"keys of another group do not count", head + "Exec=/bin/sh\n[Desktop Action x]\nHidden=true\n",
         LoginItemStatus::enabled},
        {"program gone", head + "Exec=\"/nonexistent/tonewick\"\n", LoginItemStatus::notFound},
        {"no Exec", head, LoginItemStatus::notFound},
    };
    const LoginItem item(program);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    for (const auto &c : cases) {
        writeEntry(c.entry);
        EXPECT_EQ(item.status(), c.status) << c.what;
    }
}

TEST_F(LoginItemTest, RegisterWritesAValidEntryAndUnregisterRemovesIt)
{
    const LoginItem item(program);
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled) << entryText().constData();
    const QByteArray text = entryText();
    EXPECT_TRUE(text.contains("Exec=\"" + QDir::toNativeSeparators(programs.path()).toUtf8()
                              + "/odd \\\\\"dir\\\\\" \\\\$HOME \\\\`x\\\\` \\\\\\\\ 100%%/tonewick\"\n"))
        << text.constData();

    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {LoginItem::entryPath()});
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().constData();

    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFile::exists(LoginItem::entryPath()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt) << "nothing to remove is no failure";
}

// A first "Open at login" in a home without a config folder: each folder made for the entry is
// the user's alone whatever the umask; the folder that was there keeps its mode.
TEST_F(LoginItemTest, EachFolderMadeForTheEntryIsPrivateUnderAnOpenUmask)
{
    QTemporaryDir home;
    ASSERT_TRUE(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                       | QFile::ExeOther));
    const tw::test::ScopedEnvironment config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const tw::test::ScopedUmask open(0);
    ASSERT_EQ(LoginItem(program).registerItem(), std::nullopt);
    EXPECT_EQ(tw::test::folderMode(home.path()), 0755);
    for (const char *made : {".config", ".config/autostart"})
        EXPECT_EQ(tw::test::folderMode(home.filePath(QLatin1String(made))), 0700) << made;
}

// Another program may have put a link at our entry's path: turning "Open at login" on replaces
// the link by our own entry and leaves the file it pointed to byte for byte as it was.
TEST_F(LoginItemTest, RegisterReplacesALinkAtTheEntrysPathAndLeavesItsTargetAlone)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("authorized_keys"));
    const QByteArray keys = "ssh-ed25519 AAAAC3Nza precious@host\n";
    QDir().mkpath(QFileInfo(LoginItem::entryPath()).absolutePath());
    ASSERT_TRUE(tw::test::plantLink(LoginItem::entryPath(), target, keys));

    LoginItemModel model{LoginItem(program)};
    LoginItemSection section(model);
    section.openAtLogin().click();
    EXPECT_TRUE(section.openAtLogin().isChecked());

    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), keys) << "the entry was written through the link";
    EXPECT_FALSE(QFileInfo(LoginItem::entryPath()).isSymLink());
    EXPECT_TRUE(QFileInfo(LoginItem::entryPath()).isFile());
    EXPECT_EQ(LoginItem(program).status(), LoginItemStatus::enabled) << entryText().constData();
}

// The entry's status read on another thread; none when the read held its thread for longer than
// a loaded machine ever needs (then a reader waiting on a FIFO at the path is let go).
std::optional<LoginItemStatus> statusWithinBound(const LoginItem &item)
{
    std::promise<LoginItemStatus> read;
    std::future<LoginItemStatus> status = read.get_future();
    std::thread reader([&item, &read] { read.set_value(item.status()); });
    const bool answered = status.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!answered) {
        const int writer = ::open(QFile::encodeName(LoginItem::entryPath()).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    reader.join();
    return answered ? std::optional(status.get()) : std::nullopt;
}

// Whatever else another program put at the entry's path is no entry of ours, and reading it
// holds nothing up: a FIFO (whose open waits for a writer), a link to an endless device, links
// to an entry elsewhere or to nothing, an entry far larger than ours. Turning "Open at login"
// off takes it away.
TEST_F(LoginItemTest, AnythingButARegularFileOfOursAtTheEntrysPathIsNoEntryAndTurningOffRemovesIt)
{
    QTemporaryDir elsewhere;
    const QString validEntry = elsewhere.filePath(QStringLiteral("tonewick.desktop"));
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Tonewick\nExec=/bin/sh\n";
    {
        QFile file(validEntry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(entry);
    }
    const auto linkTo = [](const QString &target) {
        return [target](const QString &path) { return QFile::link(target, path); };
    };
    const struct {
        const char *what;
        std::function<bool(const QString &)> plant;
    } cases[] = {
        {"a FIFO", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to /dev/zero", linkTo(QStringLiteral("/dev/zero"))},
        {"a link to a valid entry elsewhere", linkTo(validEntry)},
        {"a link whose target is gone", linkTo(elsewhere.filePath(QStringLiteral("gone.desktop")))},
        {"an entry far larger than ours",
         [&entry](const QString &path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write(entry + "Comment=" + QByteArray(1 << 20, 'x') + "\n") > 0;
         }},
    };
    const LoginItem item(program);
    const QString path = LoginItem::entryPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.plant(path));
        const std::optional<LoginItemStatus> status = statusWithinBound(item);
        EXPECT_EQ(status, LoginItemStatus::notRegistered);
        if (!status) {
            QFile::remove(path);
            continue; // a window would wait for it too
        }

        LoginItemModel model{item};
        EXPECT_FALSE(model.enabled());
        model.change(false);
        EXPECT_FALSE(model.enabled());
        EXPECT_EQ(model.message(), std::nullopt);
        struct stat left {};
        EXPECT_NE(::lstat(QFile::encodeName(path).constData(), &left), 0) << "something is still at the entry's path";
        QFile::remove(path);
    }
    QFile kept(validEntry);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), entry) << "the link's target was touched";
}

TEST_F(LoginItemTest, RegisterKeepsTheDesktopsSwitchOff)
{
    writeEntry("[Desktop Entry]\nType=Application\nName=Old\nExec=/gone\nX-GNOME-Autostart-enabled=false\n");
    const LoginItem item(program);
    ASSERT_EQ(item.status(), LoginItemStatus::notFound);
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::requiresApproval);
    EXPECT_FALSE(entryText().contains("Exec=/gone"));
}

// The line below the switch says what closing the window does on this desktop: with a tray
// the application lives on there, without one it quits.
TEST_F(LoginItemTest, TheExplanationFollowsTheTray)
{
    bool tray = true;
    LoginItemModel model{LoginItem(program), [&tray] { return tray; }};
    EXPECT_EQ(model.footnote(), QString::fromUtf8(kLoginItemExplanation));
    EXPECT_FALSE(model.footnote().contains(QStringLiteral("menu bar")));
    tray = false;
    EXPECT_EQ(model.footnote(), QString::fromUtf8(kLoginItemNoTrayExplanation));
    LoginItemSection section(model);
    section.show();
    EXPECT_EQ(section.footnote().text(), QString::fromUtf8(kLoginItemNoTrayExplanation));
}

TEST_F(LoginItemTest, SectionShowsTheStatusAfterEachChange)
{
    LoginItemModel model{LoginItem(program)};
    LoginItemSection section(model);
    QCheckBox &toggle = section.openAtLogin();
    const QString explanation = QString::fromUtf8(kLoginItemExplanation);
    EXPECT_EQ(section.title(), QStringLiteral("Startup"));
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(section.footnote().text(), explanation);

    toggle.click();
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(model.enabled(), true);
    EXPECT_EQ(section.footnote().text(), explanation);
    {
        LoginItemModel reopened{LoginItem(program)};
        EXPECT_TRUE(reopened.enabled()) << "a later window sees the entry without any action";
    }

    // The desktop switches it off; a section made afterwards shows off, and turning it on
    // again keeps the desktop's choice and asks for approval.
    writeEntry(entryText() + "Hidden=true\n");
    LoginItemModel laterModel{LoginItem(program)};
    LoginItemSection later(laterModel);
    EXPECT_FALSE(later.openAtLogin().isChecked());
    later.openAtLogin().click();
    EXPECT_TRUE(entryText().contains("Hidden=true\n"));
    EXPECT_FALSE(later.openAtLogin().isChecked());
    EXPECT_EQ(later.footnote().text(), QString::fromUtf8(kLoginItemApprovalHint));

    // Off while the hint shows: the entry goes and the explanation returns.
    laterModel.change(false);
    EXPECT_FALSE(later.openAtLogin().isChecked());
    EXPECT_FALSE(QFile::exists(LoginItem::entryPath()));
    EXPECT_EQ(later.footnote().text(), explanation);
}

TEST_F(LoginItemTest, AScreenReadersToggleChangesTheEntryLikeAClick)
{
    LoginItemModel model{LoginItem(program)};
    LoginItemSection section(model);
    tw::test::screenReaderToggle(section.openAtLogin());
    EXPECT_TRUE(QFile::exists(LoginItem::entryPath()));
    EXPECT_TRUE(model.enabled());
    EXPECT_TRUE(section.openAtLogin().isChecked());
    tw::test::screenReaderToggle(section.openAtLogin());
    EXPECT_FALSE(QFile::exists(LoginItem::entryPath()));
    EXPECT_FALSE(section.openAtLogin().isChecked());
}

TEST_F(LoginItemTest, AFailingRegisterShowsTheSystemsErrorAndTheStatusAfterwards)
{
    // The autostart folder's place is taken by a file, so nothing can be written there.
    QFile blocker(xdg.configHome() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LoginItemModel model{LoginItem(program)};
    LoginItemSection section(model);
    section.openAtLogin().click();
    EXPECT_FALSE(section.openAtLogin().isChecked());
    ASSERT_TRUE(model.message().has_value());
    EXPECT_FALSE(model.message()->isEmpty());
    EXPECT_NE(*model.message(), QString::fromUtf8(kLoginItemExplanation));
    EXPECT_EQ(section.footnote().text(), *model.message());
}

} // namespace
