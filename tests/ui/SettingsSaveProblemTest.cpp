// A changed setting that cannot be written to the settings file (something other than a
// regular file took its place, the disk is full) holds for the run, and the settings window
// says so in words a screen reader finds.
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
    EXPECT_EQ(view.saveProblemLabel().text(),
              QStringLiteral("The setting “maxVolumeDB” could not be saved, so it holds only until Tonewick quits: "
                             "%1 is a FIFO, not a regular file.")
                  .arg(fixture.defaults->fileName()));
    QAccessibleInterface *said = QAccessible::queryAccessibleInterface(&view.saveProblemLabel());
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->text(QAccessible::Name), view.saveProblemLabel().text());

    api.setPort(9123);
    EXPECT_EQ(api.port(), 9123);
    EXPECT_TRUE(view.saveProblemLabel().text().startsWith(QStringLiteral("The setting “apiPort” could not be saved")))
        << view.saveProblemLabel().text().toStdString();
}
