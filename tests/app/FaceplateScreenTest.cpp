// The real windows under Xvfb: the screenshot script drives `--mock` runs through the
// accessibility tree, tonewickctl, the local API and clicks on the tray icon in trayer, checks
// that a screen reader finds and works every control of the faceplate, the tray panel and the
// Spotify browser (a search, a playlist, the device picker, signing out and in), and writes its
// pictures, which must show what is drawn, not a blank window.
#include "platform/StandardPaths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
constexpr int kScriptBoundMs = 540000;
const QString kScript = QStringLiteral(TONEWICK_SOURCE_DIR "/scripts/screenshots.sh");

bool hasTools()
{
    for (const char *tool : {"Xvfb", "import", "dbus-run-session", "trayer", "curl"})
        if (tw::findProgram(QString::fromLatin1(tool)).isEmpty())
            return false;
    return QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")) &&
           QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Atspi', '2.0')")}) == 0;
}

// Distinct colours on a grid, and how many pixels are bright.
std::pair<int, int> variety(const QImage &image)
{
    QSet<QRgb> colours;
    int bright = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            colours.insert(image.pixel(x, y));
            bright += qGray(image.pixel(x, y)) > 150 ? 1 : 0;
        }
    return {int(colours.size()), bright};
}
} // namespace

TEST(FaceplateScreen, ScreenReaderWorksEveryControlAndThePicturesShowTheFaceplate)
{
    if (!hasTools())
        GTEST_SKIP() << "Xvfb, ImageMagick or the accessibility packages are missing";
    if (!QFile::exists(QStringLiteral(TONEWICK_BIN_DIR "/tonewick")))
        GTEST_SKIP() << "build the tonewick target first";
    QTemporaryDir out;
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TONEWICK_ATSPI_CHECK"), QStringLiteral("1"));
    env.insert(QStringLiteral("TONEWICK_BIN_DIR"), QStringLiteral(TONEWICK_BIN_DIR));
    env.remove(QStringLiteral("TONEWICK_SCREENSHOT_BUS"));
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), {kScript, out.path()});
    // The whole picture tour takes about two minutes on an idle machine and more than twice
    // that beside a parallel build; the bound is for a script that hangs.
    if (!script.waitForFinished(kScriptBoundMs)) {
        script.terminate(); // the script's own clean-up ends what it started
        script.waitForFinished(10000);
        FAIL() << "the screenshot script did not finish: " << script.readAllStandardError().toStdString();
    }
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();

    struct Picture {
        const char *name;
        QSize size; // empty: any
    };
    const Picture pictures[] = {{"faceplate.png", {1152, 768}},   {"faceplate-wide.png", {2000, 800}},
                                {"faceplate-min.png", {}},        {"faceplate-zone2.png", {1152, 768}},
                                {"faceplate-standby.png", {1152, 768}}, {"front-panel.png", {1152, 768}}};
    QImage faceplate;
    for (const Picture &p : pictures) {
        const QImage image(QDir(out.path()).filePath(QString::fromLatin1(p.name)));
        ASSERT_FALSE(image.isNull()) << p.name;
        if (!p.size.isEmpty()) {
            EXPECT_EQ(image.size(), p.size) << p.name;
        }
        const auto [colours, bright] = variety(image);
        EXPECT_GT(colours, 200) << p.name; // brushed metal, knobs, lettering
        EXPECT_GT(bright, 50) << p.name;   // lit amber and white lettering
        if (QString::fromLatin1(p.name) == QStringLiteral("faceplate.png"))
            faceplate = image;
    }
    // The smallest window holds the 960 x 640 canvas.
    const QImage smallest(QDir(out.path()).filePath(QStringLiteral("faceplate-min.png")));
    EXPECT_EQ(smallest.width(), 960);
    EXPECT_GE(smallest.height(), 640);
    // The wide window leaves dark brushed metal on both sides of the canvas.
    const QImage wide(QDir(out.path()).filePath(QStringLiteral("faceplate-wide.png")));
    EXPECT_LT(qGray(wide.pixel(100, 400)), 50);
    EXPECT_LT(qGray(wide.pixel(1900, 400)), 50);
    EXPECT_NE(QImage(QDir(out.path()).filePath(QStringLiteral("faceplate-standby.png"))), faceplate);

    // The tray panel, opened by a click on its icon in trayer, and the now-playing panel cut to
    // the extents of its accessible group: drawn, and the panel's body dark.
    const QImage tray(QDir(out.path()).filePath(QStringLiteral("tray-panel.png")));
    ASSERT_FALSE(tray.isNull());
    EXPECT_EQ(tray.width(), 320);
    EXPECT_GT(variety(tray).first, 50);
    for (const char *name : {"now-playing-on.png", "now-playing-mac-audio.png", "now-playing-standby.png"}) {
        const QImage image(QDir(out.path()).filePath(QString::fromLatin1(name)));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_GT(image.width(), 400) << name;
        EXPECT_GT(variety(image).first, 50) << name;
        // Just inside the bottom edge, right of the message line: the dark body.
        const QColor body = image.pixelColor(image.width() * 4 / 5, image.height() - 8);
        EXPECT_LT(body.lightnessF(), 0.2) << name;
    }

    // The Spotify browser as a screen reader left it at each step: the sheet at its size, drawn
    // on dark metal with lit lettering; the settings' Spotify section on the light form.
    for (const char *name : {"spotify-browser-search.png", "spotify-browser-playlist.png",
                             "spotify-browser-signed-out.png", "spotify-device-picker.png"}) {
        const QImage image(QDir(out.path()).filePath(QString::fromLatin1(name)));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), QSize(940, 640)) << name;
        const auto [colours, bright] = variety(image);
        EXPECT_GT(colours, 100) << name; // brushed metal and lit lettering, not a blank window
        EXPECT_GT(bright, 20) << name;
        EXPECT_LT(QColor(image.pixel(470, 600)).lightnessF(), 0.3) << name;
    }
    const QImage section(QDir(out.path()).filePath(QStringLiteral("settings-spotify.png")));
    ASSERT_FALSE(section.isNull());
    EXPECT_GT(section.width(), 300);
    EXPECT_GT(QColor(section.pixel(section.width() / 2, section.height() - 4)).lightnessF(), 0.6);
}
