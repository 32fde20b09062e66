// spotify-sheet-pictures OUTDIR [SUFFIX]: writes pictures of the Spotify browser sheet over the
// fixture receiver and the fixture Spotify service, in states the app reaches only with a real
// account's timing: a playlist open with the busy bar and a long status message, the device
// popover, the search for "night" and the end of its results. For a look by eye; run by
// scripts/screenshots.sh (QT_SCALE_FACTOR=2 gives the pictures at pixel ratio 2).
#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "store/AppSettings.h"
#include "store/LaunchOptions.h"
#include "store/ReceiverStore.h"
#include "store/SettingsDomain.h"
#include "tests/support/SpotifyStoreSeed.h"
#include "tests/support/VisibleWidget.h"
#include "ui/Controls/HardwareButton.h"
#include "ui/SpotifyBrowser/SpotifyBrowserSheet.h"
#include "ui/SpotifyBrowser/SpotifyDevicePopover.h"
#include "ui/SpotifyBrowser/SpotifySearchField.h"
#include "ui/SpotifyBrowser/SpotifySearchView.h"
#include "ui/SpotifyBrowser/SpotifySidebarRow.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <cstdio>
#include <functional>

using namespace tw;
using tw::test::named;

namespace {

bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 5000);
}

int fail(const char *what)
{
    std::fprintf(stderr, "spotify-sheet-pictures: %s\n", what);
    return 1;
}

int shoot(const QString &dir, const QString &suffix)
{
    const auto save = [&](QWidget &widget, const char *name) {
        QTest::qWait(100);
        const QString path = dir + QLatin1Char('/') + QLatin1String(name) + suffix + QStringLiteral(".png");
        if (!widget.grab().save(path))
            std::fprintf(stderr, "spotify-sheet-pictures: could not write %s\n", qPrintable(path));
        else
            std::printf("%s\n", qPrintable(path));
    };

    QTemporaryDir home;
    const std::unique_ptr<SettingsFile> domain = openSettingsFile(home.filePath(QStringLiteral("TonewickMock.conf")));
    AppSettings settings(*domain);
    LaunchOptions launch;
    launch.mock = true;
    launch.isRunningTests = true; // the fixture back ends only; nothing opens or sends
    ReceiverStore receiver(settings, launch);
    QCoro::waitFor(receiver.start());
    SpotifyStore spotify(receiver, std::make_shared<MockSpotifyService>(true, [] { return std::nullopt; }));
    SpotifyBrowserSheet sheet(spotify, [] {});

    spotify.openBrowser();
    sheet.show();
    if (!waitFor([&] { return !spotify.playlists().isEmpty() && !spotify.devices().isEmpty(); }))
        return fail("the fixture service listed no playlists or devices");
    named<SpotifySidebarRow>(sheet, spotify.playlists().first().name)->click();
    if (!waitFor([&] { return spotify.nowPlayingSaved().has_value(); }))
        return fail("the playlist did not open");
    test::seed(spotify).setBusy(true);
    test::seed(spotify).setMessage(QStringLiteral("Added Midnight Drive to Dinner Jazz. The receiver was switched to its "
                                                  "Spotify input first, which took a moment."));
    save(sheet, "spotify-sheet-busy");
    sheet.devicePopover().showBelow(*named<HardwareButton>(sheet, QStringLiteral("Done")));
    save(sheet.devicePopover(), "spotify-sheet-devices");
    sheet.devicePopover().hide();

    named<SpotifySidebarRow>(sheet, QStringLiteral("Search"))->click();
    spotify.setQuery(QStringLiteral("night"));
    QTest::keyClick(&sheet.searchView().searchField().field(), Qt::Key_Return);
    if (!waitFor([&] { return !spotify.results().artists.isEmpty(); }))
        return fail("the search found nothing");
    test::seed(spotify).setMessage(std::nullopt);
    test::seed(spotify).setBusy(false);
    save(sheet, "spotify-sheet-search");
    QScrollBar *bar = sheet.searchView().findChild<QScrollArea *>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    save(sheet, "spotify-sheet-search-end");

    sheet.hide();
    receiver.cancelTasks();
    QTest::qWait(50);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fputs("usage: spotify-sheet-pictures OUTDIR [SUFFIX]\n", stderr);
        return 2;
    }
    return shoot(arguments.at(1), arguments.value(2));
}
