// Paint cost of the faceplate window: the median time to paint the whole faceplate and the
// whole front-panel display at a given window size and pixel ratio, and the CPU share of one
// core over a while with the front-panel display's track line scrolling.
//
//   faceplate_paint paint W H RATIO    prints "faceplate <ms>" and "front-panel <ms>"
//   faceplate_paint scroll SECONDS     prints "scroll <percent of a core>"
#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "store/AppSettings.h"
#include "store/MockReceiver.h"
#include "store/ReceiverStore.h"
#include "store/SettingsDomain.h"
#include "ui/ContentView.h"
#include "ui/FrontPanelDisplayView.h"
#include "ui/TrackMarquee.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace tw;

namespace {
constexpr int kRounds = 60;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double paintMilliseconds(QWidget &view, QSize size, double ratio)
{
    view.resize(size);
    QCoreApplication::processEvents();
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    std::vector<double> times;
    for (int i = 0; i < kRounds + 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        view.render(&image);
        if (i >= 5) // the first paints fill the caches
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QCoro::Task<void> startStore(ReceiverStore &store)
{
    co_await store.start();
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QTemporaryDir dir;
    auto domain = openSettingsFile(dir.filePath(QStringLiteral("TonewickMock.conf")));
    AppSettings settings(*domain);
    settings.setHost(QStringLiteral("192.168.77.20"));
    LaunchOptions launch;
    launch.mock = true;
    ReceiverStore store(settings, launch);
    QCoro::waitFor(startStore(store));
    SpotifyStore spotify(store, std::make_shared<MockSpotifyService>(false, [] { return std::nullopt; }));
    ContentView view(store, spotify);
    view.show();

    if (args[1] == QStringLiteral("paint") && args.size() >= 5) {
        const QSize size(args[2].toInt(), args[3].toInt());
        const double ratio = args[4].toDouble();
        std::printf("faceplate %.2f\n", paintMilliseconds(view, size, ratio));
        settings.setFrontPanelDisplay(true);
        std::printf("front-panel %.2f\n", paintMilliseconds(view, size, ratio));
        return 0;
    }
    if (args[1] == QStringLiteral("scroll")) {
        // A track line far wider than the display, so it scrolls for the whole run.
        auto mock = std::dynamic_pointer_cast<MockReceiver>(store.transport());
        PlayInfo play = mock->playInfo;
        play.artist = QStringLiteral("The Night Arcs and the Long Names Orchestra");
        play.track = QStringLiteral("A Very Long Track Title That Runs Well Past the Edge of the Display");
        mock->playInfo = play;
        QCoro::waitFor(store.refresh(YXCEvent::Refresh::playInfo()));
        view.resize(1152, 768);
        settings.setFrontPanelDisplay(true);
        QCoreApplication::processEvents();
        if (!view.frontPanel().marquee().isScrolling()) {
            std::fprintf(stderr, "the track line does not scroll\n");
            return 1;
        }
        const double seconds = args[2].toDouble();
        QTimer::singleShot(1000, [] {}); // settle
        QElapsedTimer wall;
        const double cpu0 = cpuSeconds();
        wall.start();
        QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);
        app.exec();
        const double cpu = cpuSeconds() - cpu0;
        std::printf("scroll %.2f\n", 100.0 * cpu / (double(wall.nsecsElapsed()) / 1e9));
        return 0;
    }
    return 2;
}
