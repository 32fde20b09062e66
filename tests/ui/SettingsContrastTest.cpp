// The settings form as it is drawn, at pixel ratio 1 and 2: every small text (the footnotes,
// the API help, the green "API running at …" line) reaches 4.5:1 against what is painted
// behind it, measured on the rendered pixels.
#include "automation/APIController.h"
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/InMemoryTokenStore.h"
#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "store/MockReceiver.h"
#include "tests/automation/StoreFixture.h"
#include "tests/support/Await.h"
#include "ui/Settings/APISettingsSection.h"
#include "ui/Settings/SettingsForm.h"
#include "ui/Settings/SettingsView.h"

#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::waitUntil;

namespace {

struct SettingsRig {
    test::StoreFixture fixture{std::make_shared<MockReceiver>(false)};
    QTemporaryDir dir;
    std::unique_ptr<SettingsFile> defaults{openSettingsFile(dir.path() + QStringLiteral("/Tonewick.conf"))};
    APIController api{*fixture.store, *defaults, std::make_shared<InMemoryTokenStore>(QStringLiteral("tok-secret-1")),
                      std::make_shared<FileSceneStore>(dir.path() + QStringLiteral("/scenes.json"))};
    SpotifyStore spotify{*fixture.store, std::make_shared<MockSpotifyService>(false, [] { return std::nullopt; })};
};

struct Measured {
    QColor background; // the colour most of the label's pixels have
    QColor text;       // its pixel of the highest contrast against that
    double ratio = 0.0;
};

// The contrast a reader meets on the label's pixels in image (drawn at the image's ratio).
Measured measure(const QImage &image, const QWidget &root, const QLabel &label)
{
    const double ratio = image.devicePixelRatio();
    const QRect box(label.mapTo(&root, label.contentsRect().topLeft()) * ratio, label.contentsRect().size() * ratio);
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    Measured m;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            m.background = QColor(it.key());
        }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double r = contrastRatio(QColor(it.key()), m.background);
        if (r > m.ratio) {
            m.ratio = r;
            m.text = QColor(it.key());
        }
    }
    return m;
}
} // namespace

TEST(SettingsContrast, SmallTextsReachFourAndAHalfToOneOnTheirPixels)
{
    SettingsRig rig;
    SettingsView view(*rig.fixture.store, rig.api, rig.spotify);
    view.resize(kSettingsFormWidth + 20, 1800);
    view.show();
    // The API on, on a free loopback port: the status line turns green.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    rig.api.setPort(port);
    view.apiSection().enabledBox().click();
    ASSERT_TRUE(waitUntil([&] { return rig.api.state().kind == APIController::State::Kind::running; }));
    QCoreApplication::processEvents();

    QWidget &form = *view.widget();
    QList<const QLabel *> small;
    for (const QLabel *label : form.findChildren<QLabel *>())
        if (label->isVisibleTo(&form) && !label->text().isEmpty() && label->font().pointSizeF() < form.font().pointSizeF())
            small << label;
    QStringList names;
    for (const QLabel *label : small)
        names << label->objectName();
    for (const char *name : {"maxVolumeNote", "apiStatus", "apiHelp"})
        ASSERT_TRUE(names.contains(QString::fromLatin1(name))) << name << " in " << names.join(' ').toStdString();

    for (const double ratio : {1.0, 2.0}) {
        QImage image((QSizeF(view.size()) * ratio).toSize(), QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        view.render(&image);
        for (const QLabel *label : small) {
            const Measured m = measure(image, view, *label);
            EXPECT_GE(m.ratio, 4.5) << label->objectName().toStdString() << " \"" << label->text().left(40).toStdString()
                                    << "\" at ratio " << ratio << ": " << m.text.name().toStdString() << " on "
                                    << m.background.name().toStdString();
        }
    }
}
