// The shared cover loader and the artwork tile against a loopback HTTP server: a cover loads
// and is then served from the cache; an error status, data that is not an image, a reply past
// the time-out, a body past the size cap and an address that is not a web address all end
// without an image, and the tile shows its placeholder.
#include "tests/fakes/LoopbackHttpServer.h"
#include "tests/support/Await.h"
#include "tests/support/ImageBytes.h"

#include "ui/SpotifyBrowser/SpotifyArtwork.h"
#include "ui/SpotifyBrowser/SpotifyArtworkLoader.h"

#include <QBuffer>
#include <QImage>
#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {
// The body and the Content-Type are set independently, so a route can send a type that its bytes
// don't match. The status keeps the default of HttpAnswer.
HttpAnswer withType(QByteArray body, const char *type)
{
    HttpAnswer answer;
    answer.body = std::move(body);
    answer.headers.append({QByteArray("Content-Type"), QByteArray(type)});
    return answer;
}
} // namespace

TEST(SpotifyArtworkLoader, LoadsCoversAndEndsEveryFailureWithoutAnImage)
{
    const QByteArray png = pngBytes({64, 48});
    // The handler holds png by reference, so png has to be declared before the server and outlive
    // it. A path that matches no branch, such as /missing, falls through to the 404 at the end.
    LoopbackHttpServer server([&png](const HttpRequestRecord &request) {
        if (request.path == u"/cover.png")
            return withType(png, "image/png");
        if (request.path == u"/text")
            return withType("<html>not an image</html>", "text/html");
        // The body opens with a GIF signature, so neither the declared type nor the first bytes
        // give it away; only decoding fails.
        if (request.path == u"/lying")
            return withType("GIF89a but not really", "image/gif");
        // The cover itself is valid and the 2 s delay far exceeds the loader's 300 ms, so the
        // time-out is the only reason for this load to fail.
        if (request.path == u"/slow") {
            HttpAnswer answer = withType(png, "image/png");
            answer.delay = 2s;
            return answer;
        }
        // The 200000 filler bytes alone exceed the 100000 cap. A valid PNG comes first, so a
        // decoder that ignores trailing data could still produce an image if the cap did not hold.
        if (request.path == u"/huge")
            return withType(pngBytes({600, 600}) + QByteArray(200000, 'x'), "image/png");
        HttpAnswer missing;
        missing.status = 404;
        missing.body = png; // an error page that happens to decode still counts as missing
        return missing;
    });
    ASSERT_TRUE(server.listen());
    SpotifyArtworkLoader loader({300ms, 100000});
    auto at = [&server](const char *path) { return server.origin().resolved(QUrl(QString::fromLatin1(path))); };

    const std::optional<QImage> cover = await(loader.load(at("/cover.png"), 80));
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->size(), QSize(64, 48)) << "a cover smaller than its tile keeps its size";
    EXPECT_TRUE(loader.cached(at("/cover.png"), 80));
    ASSERT_TRUE(await(loader.load(at("/cover.png"), 80)));
    EXPECT_EQ(server.requests().size(), 1) << "the second load is served from the cache";
    // The shorter side, 48, is halved to 24, which takes 64 x 48 to 32 x 24. The request count
    // then rises to 2: the image cached for size 80 does not answer a load for size 24.
    const std::optional<QImage> smaller = await(loader.load(at("/cover.png"), 24));
    ASSERT_TRUE(smaller);
    EXPECT_EQ(smaller->size(), QSize(32, 24)) << "decoded to fill a smaller tile";
    EXPECT_EQ(server.requests().size(), 2);

    const struct {
        const char *name;
        QUrl url;
        // False marks addresses that have to be refused before any request is made.
        bool reachesServer;
    } failures[] = {
        {"404", at("/missing"), true},
        {"not an image", at("/text"), true},
        {"an image type with other data", at("/lying"), true},
        {"past the time-out", at("/slow"), true},
        {"past the size cap", at("/huge"), true},
        {"a file address", QUrl::fromLocalFile(QStringLiteral(TONEWICK_SOURCE_DIR "/ui/icons/music.note.svg")), false},
        {"another scheme", QUrl(QStringLiteral("ftp://127.0.0.1/cover.png")), false},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.name);
        // The count starts from zero for each case, so an exact 1 below also rules out a silent
        // retry.
        server.clearRequests();
        EXPECT_EQ(await(loader.load(f.url, 80)), std::nullopt);
        EXPECT_EQ(server.requests().size(), f.reachesServer ? 1 : 0);
        EXPECT_FALSE(loader.cached(f.url, 80));
    }
}

TEST(SpotifyArtwork, TileShowsTheChosenCoverOrThePlaceholder)
{
    // The handler owns its copy of the PNG and answers every path alike, so only the recorded
    // request path can tell which cover the tile asked for.
    LoopbackHttpServer server([png = pngBytes({120, 80})](const HttpRequestRecord &) { return withType(png, "image/png"); });
    ASSERT_TRUE(server.listen());
    SpotifyArtworkLoader loader({2s, 100000});
    SpotifyArtwork tile(QStringLiteral("music.note"), 40, nullptr, &loader);
    EXPECT_EQ(tile.size(), QSize(40, 40));
    QAccessibleInterface *forReaders = QAccessible::queryAccessibleInterface(&tile);
    EXPECT_TRUE(forReaders->state().invisible) << "decoration: screen readers pass over it";
    EXPECT_TRUE(forReaders->text(QAccessible::Name).isEmpty());

    tile.setImages(std::nullopt);
    // At 640 the width is ample for a 40 tile, so the file scheme is what leaves the tile without
    // a URL.
    tile.setImages(QList<SpotifyImage>{{QStringLiteral("file:///etc/hostname"), 640, std::nullopt}});
    EXPECT_EQ(tile.url(), std::nullopt);
    EXPECT_FALSE(tile.showsImage());

    const QString small = server.origin().toString() + QStringLiteral("/64");
    const QString chosen = server.origin().toString() + QStringLiteral("/300");
    // A tile of 40 wants a cover at least 80 wide: 64 falls short, so the 300 one is taken.
    tile.setImages(QList<SpotifyImage>{{small, 64, std::nullopt}, {chosen, 300, std::nullopt}});
    EXPECT_EQ(tile.url(), QUrl(chosen));
    // The cover arrives asynchronously. Waiting 3 s outlasts the loader's own 2 s time-out, so a
    // stalled load has ended before the wait gives up.
    ASSERT_TRUE(QTest::qWaitFor([&tile] { return tile.showsImage(); }, 3000));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, QStringLiteral("/300"));

    // The picture fills the square; its corners are cut by the tile's rounded clip.
    const QImage shot = tile.grab().toImage();
    // The centre of the 40 x 40 tile lies clear of the rounded corners. The expected colour relies
    // on pngBytes filling its image with dark cyan.
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::darkCyan));
    // Filling a 40 square halves 120 x 80 to 60 x 40, which leaves 20 pixels of width outside the
    // tile. The optional is read directly, which relies on the wait above having succeeded.
    EXPECT_EQ(loader.cached(QUrl(chosen), 40)->size(), QSize(60, 40)) << "decoded at the tile's size, not 120 x 80";

    tile.setImages(QList<SpotifyImage>{});
    EXPECT_FALSE(tile.showsImage());
    EXPECT_EQ(server.requests().size(), 1);
}
