// Paint cost of the faceplate window: the median time to paint the whole faceplate and the
// whole front-panel display at a given window size and pixel ratio, and the CPU share of one
// core over a while with the front-panel display's track line scrolling. It also writes the
// painted pictures, compares two of them, and lists what each widget's own paint costs.
//
//   faceplate_paint paint W H RATIO        prints "faceplate <ms>" and "front-panel <ms>", and the
//                                          same while the volume takes a new value every
//                                          paint ("faceplate-turning", "front-panel-turning")
//   faceplate_paint scroll SECONDS         prints "scroll <percent of a core>"
//   faceplate_paint ticker SECONDS         the anchor of scroll: a plain Qt ticker, the same text
//                                          in a window of the same size, its line at the same
//                                          place and size, moving at the same speed and frame
//                                          rate without rests; prints "ticker <percent>"
//   faceplate_paint grab W H RATIO DIR     writes DIR/faceplate.png and DIR/front-panel.png
//   faceplate_paint compare A.png B.png    prints the largest channel difference, how many pixels
//                                          differ and where; exits 1 if the sizes differ
//   faceplate_paint widgets W H RATIO      prints each widget's median own paint, costliest first
#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "store/AppSettings.h"
#include "store/MockReceiver.h"
#include "store/ReceiverStore.h"
#include "store/SettingsDomain.h"
#include "store/WriteGate.h"
#include "ui/ContentView.h"
#include "ui/Faceplate/FrontPanelDisplayView.h"
#include "ui/Faceplate/FrontPanelModel.h"
#include "ui/Faceplate/TrackMarquee.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace tw;

namespace {
constexpr int kRounds = 60;
constexpr int kMarqueeFrameMs = 40; // the marquee's frame interval

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median time of a whole paint of view; before each, change (if given) alters what it
// shows, and its refresh runs first, as within one turn of the event loop.
double paintMilliseconds(QWidget &view, QSize size, double ratio, const std::function<void(int)> &change = {})
{
    view.resize(size);
    QCoreApplication::processEvents();
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    std::vector<double> times;
    for (int i = 0; i < kRounds + 5; ++i) {
        if (change) {
            change(i);
            QCoreApplication::sendPostedEvents();
        }
        QElapsedTimer timer;
        timer.start();
        view.render(&image);
        if (i >= 5) // the first paints fill the caches
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

QImage painted(QWidget &view, QSize size, double ratio)
{
    view.resize(size);
    QCoreApplication::processEvents();
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    view.render(&image);
    return image;
}

int compare(const QString &first, const QString &second)
{
    const QImage a = QImage(first).convertToFormat(QImage::Format_ARGB32);
    const QImage b = QImage(second).convertToFormat(QImage::Format_ARGB32);
    if (a.isNull() || a.size() != b.size()) {
        std::fprintf(stderr, "the pictures differ in size or could not be read\n");
        return 1;
    }
    int largest = 0;
    long differing = 0;
    QRect where;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                    std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
            if (d > 0)
                where |= QRect(x, y, 1, 1);
            largest = std::max(largest, d);
            differing += d > 0 ? 1 : 0;
        }
    }
    std::printf("largest difference %d, pixels differing %ld of %lld", largest, differing,
                static_cast<long long>(a.width()) * a.height());
    if (differing > 0)
        std::printf(", within x %d-%d, y %d-%d", where.left(), where.right(), where.top(), where.bottom());
    std::printf("\n");
    return 0;
}

// Each visible widget painted alone (without its children), so a slow paint shows by name.
void widgetCosts(QWidget &root, double ratio)
{
    QList<QWidget *> widgets = root.findChildren<QWidget *>();
    widgets.prepend(&root);
    std::vector<std::pair<double, QString>> rows;
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(&root) || w->size().isEmpty())
            continue;
        QImage image((QSizeF(w->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        std::vector<double> times;
        for (int i = 0; i < kRounds / 2 + 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            w->render(&image, {}, {}, QWidget::DrawWindowBackground);
            if (i >= 5)
                times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        rows.push_back({median(times), QStringLiteral("%1 %2 %3x%4")
                                           .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                                           .arg(w->width())
                                           .arg(w->height())});
    }
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[ms, name] : rows)
        std::printf("%8.3f ms  %s\n", ms, qPrintable(name));
}

// The simplest scrolling line: a black window, a child that fills its strip and draws the
// text shifted a little further every frame, wrapping round.
class PlainTicker : public QWidget {
public:
    PlainTicker(const QString &text, double pixelsPerSecond, int frameMs, QWidget *parent)
        : QWidget(parent), text_(text), step_(pixelsPerSecond * frameMs / 1000.0)
    {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPixelSize(std::max(8, int(height() * 0.7)));
        setFont(fixed);
        timer_.setInterval(frameMs);
        connect(&timer_, &QTimer::timeout, this, [this] {
            shift_ += step_;
            if (shift_ > QFontMetricsF(font()).horizontalAdvance(text_))
                shift_ = 0;
            update();
        });
        timer_.start();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        QFont f = font();
        f.setPixelSize(std::max(8, int(height() * 0.7)));
        setFont(f);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setPen(QColor(255, 176, 0));
        painter.drawText(QPointF(-shift_, QFontMetricsF(font()).ascent()), text_);
    }

private:
    QString text_;
    double step_;
    double shift_ = 0;
    QTimer timer_;
};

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
    // The window takes the pixel ratio the way it would on such a screen, so the widgets make
    // their pictures and icons for it.
    const std::string verb = argc > 1 ? argv[1] : "";
    if ((verb == "paint" || verb == "grab" || verb == "widgets") && argc > 4)
        qputenv("QT_SCALE_FACTOR", argv[4]);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    if (args[1] == QStringLiteral("compare") && args.size() >= 4)
        return compare(args[2], args[3]);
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
        // A volume the window has not shown before, every paint: its readouts and their glows
        // are new each time, as while the knob turns.
        const auto turn = [&store](int i) { store.setVolume(-79.5 + 0.5 * i); };
        std::printf("faceplate-turning %.2f\n", paintMilliseconds(view, size, ratio, turn));
        settings.setFrontPanelDisplay(true);
        std::printf("front-panel %.2f\n", paintMilliseconds(view, size, ratio));
        std::printf("front-panel-turning %.2f\n", paintMilliseconds(view, size, ratio, [&store](int i) {
                        store.setVolume(-40.0 + 0.5 * i);
                    }));
        return 0;
    }
    if (args[1] == QStringLiteral("grab") && args.size() >= 6) {
        const QSize size(args[2].toInt(), args[3].toInt());
        const double ratio = args[4].toDouble();
        const QDir dir(args[5]);
        if (!painted(view, size, ratio).save(dir.filePath(QStringLiteral("faceplate.png"))))
            return 1;
        settings.setFrontPanelDisplay(true);
        return painted(view, size, ratio).save(dir.filePath(QStringLiteral("front-panel.png"))) ? 0 : 1;
    }
    if (args[1] == QStringLiteral("widgets") && args.size() >= 5) {
        const QSize size(args[2].toInt(), args[3].toInt());
        const double ratio = args[4].toDouble();
        paintMilliseconds(view, size, ratio);
        std::printf("faceplate:\n");
        widgetCosts(view, ratio);
        settings.setFrontPanelDisplay(true);
        paintMilliseconds(view, size, ratio);
        std::printf("front-panel:\n");
        widgetCosts(view, ratio);
        return 0;
    }
    if (args[1] == QStringLiteral("scroll") || args[1] == QStringLiteral("ticker")) {
        // A track line far wider than the display, so it scrolls for the whole run.
        auto mock = std::dynamic_pointer_cast<MockReceiver>(std::dynamic_pointer_cast<WriteGate>(store.transport())->inner());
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
        std::unique_ptr<QWidget> plain;
        if (args[1] == QStringLiteral("ticker")) {
            // The same line where the marquee stands, then the app's window leaves the screen.
            const TrackMarquee &marquee = view.frontPanel().marquee();
            const QRect line(marquee.mapTo(&view, QPoint(0, 0)), marquee.size());
            const double speed = MarqueeMotion::kSpeed * line.width() / marquee.canvasSize().width();
            const QString text = marquee.text();
            view.hide();
            plain = std::make_unique<QWidget>();
            plain->setAttribute(Qt::WA_OpaquePaintEvent);
            plain->setAutoFillBackground(true);
            QPalette black = plain->palette();
            black.setColor(QPalette::Window, Qt::black);
            plain->setPalette(black);
            plain->resize(1152, 768);
            auto *ticker = new PlainTicker(text, speed, kMarqueeFrameMs, plain.get());
            ticker->setGeometry(line);
            plain->show();
            QCoreApplication::processEvents();
        }
        QTimer::singleShot(1000, [] {}); // settle
        QElapsedTimer wall;
        const double cpu0 = cpuSeconds();
        wall.start();
        QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);
        app.exec();
        const double cpu = cpuSeconds() - cpu0;
        std::printf("%s %.2f\n", qPrintable(args[1]), 100.0 * cpu / (double(wall.nsecsElapsed()) / 1e9));
        return 0;
    }
    return 2;
}
