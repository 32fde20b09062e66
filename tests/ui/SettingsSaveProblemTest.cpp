// A changed setting that cannot be written to the settings file (something other than a
// regular file took its place, the disk is full) holds for the run, and the settings window
// says so in words a screen reader finds: it names each setting that holds only for this run
// until that setting is saved.
#include "automation/APIController.h"
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/InMemoryTokenStore.h"
#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "store/MockReceiver.h"
#include "store/SettingsDomain.h"
#include "tests/automation/StoreFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SpecialFiles.h"
#include "ui/Settings/MaxVolumeStepper.h"
#include "ui/Settings/SettingsView.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tw;

TEST(SettingsSaveProblem, TheWindowSaysASettingHoldsOnlyForThisRun)
{
    test::StoreFixture fixture{std::make_shared<MockReceiver>(false)};
    QTemporaryDir dir;
    std::unique_ptr<SettingsFile> defaults{openSettingsFile(dir.path() + QStringLiteral("/Tonewick.conf"))};
    APIController api{*fixture.store, *defaults, std::make_shared<InMemoryTokenStore>(QStringLiteral("t")),
                      std::make_shared<FileSceneStore>(dir.path() + QStringLiteral("/scenes.json"))};
    SpotifyStore spotify{*fixture.store, std::make_shared<MockSpotifyService>(false, [] { return std::nullopt; })};
    SettingsView view(*fixture.store, api, spotify);
    view.show();
    EXPECT_FALSE(view.saveProblemLabel().isVisible());

    // Both files became FIFOs after they were read.
    for (const QString &path : {fixture.defaults->fileName(), defaults->fileName()})
        ASSERT_TRUE(test::makeSpecialFile(path, test::SpecialFile::fifo)) << path.toStdString();

    view.maxVolumeStepper().setValue(-30.0);
    EXPECT_EQ(fixture.settings->maxVolumeDB(), -30.0); // it holds for this run
    ASSERT_TRUE(view.saveProblemLabel().isVisible());
    const QString capLine =
        QStringLiteral("The setting “maxVolumeDB” could not be saved, so it holds only until Tonewick quits: "
                       "%1 is a FIFO, not a regular file.")
            .arg(fixture.defaults->fileName());
    EXPECT_EQ(view.saveProblemLabel().text(), capLine);
    QAccessibleInterface *said = QAccessible::queryAccessibleInterface(&view.saveProblemLabel());
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->text(QAccessible::Name), view.saveProblemLabel().text());

    // The line names every setting that holds for this run only, each with its reason.
    api.setPort(9123);
    EXPECT_EQ(api.port(), 9123);
    const QString portLine =
        QStringLiteral("The setting “apiPort” could not be saved, so it holds only until Tonewick quits: "
                       "%1 is a FIFO, not a regular file.")
            .arg(defaults->fileName());
    EXPECT_EQ(view.saveProblemLabel().text(), capLine + QLatin1Char('\n') + portLine);

    // The files take writes again. Each setting is saved at its next assignment, the value it
    // holds already included, and the line names only those still unsaved, then goes.
    for (const QString &path : {fixture.defaults->fileName(), defaults->fileName()})
        ASSERT_TRUE(QFile::remove(path)) << path.toStdString();
    api.setPort(9123);
    EXPECT_EQ(view.saveProblemLabel().text(), capLine);
    EXPECT_TRUE(view.saveProblemLabel().isVisible());
    fixture.settings->setMaxVolumeDB(-30.0);
    EXPECT_FALSE(view.saveProblemLabel().isVisible());
    EXPECT_EQ(view.saveProblemLabel().text(), QString());
    EXPECT_EQ(openSettingsFile(defaults->fileName())->value(QStringLiteral("apiPort")).toInt(), 9123);
    EXPECT_EQ(openSettingsFile(fixture.defaults->fileName())->value(QStringLiteral("maxVolumeDB")).toDouble(), -30.0);

    // A settings window opened while a setting holds for this run only says so from the start.
    ASSERT_TRUE(QFile::remove(defaults->fileName()));
    ASSERT_TRUE(test::makeSpecialFile(defaults->fileName(), test::SpecialFile::fifo));
    api.setLocalhostOnly(!api.localhostOnly());
    SettingsView later(*fixture.store, api, spotify);
    later.show();
    EXPECT_TRUE(later.saveProblemLabel().isVisible());
    EXPECT_TRUE(later.saveProblemLabel().text().startsWith(QStringLiteral("The setting “apiLocalhostOnly” could not be saved")))
        << later.saveProblemLabel().text().toStdString();
}
