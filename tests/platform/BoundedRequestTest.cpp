// Where a reply ends: a body short of its announced length is a lost connection however the
// close reaches the client, and the replies that rightly end at the close still arrive whole.
#include "platform/BoundedRequest.h"
#include "tests/fakes/LoopbackHttpServer.h"
#include "tests/support/Await.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <optional>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

struct Outcome {
    std::optional<HttpReply> reply;
    std::optional<HttpFailure::Kind> failure;
};

Outcome fetch(QNetworkAccessManager &session, const QUrl &url)
{
    try {
        return {test::await(boundedRequest(&session, QNetworkRequest(url), "GET", {}, HttpLimits{5s, 1 << 20})), {}};
    } catch (const HttpFailure &failure) {
        return {{}, failure.kind()};
    }
}

} // namespace

TEST(BoundedRequest, ABodyShortOfItsLengthIsALostConnectionEveryTime)
{
    HttpAnswer cut = HttpAnswer::json(200, QByteArray(R"({"access_token":"a","expires_in":3600})"));
    cut.cutShort = true;
    LoopbackHttpServer server([&cut](const HttpRequestRecord &) { return cut; });
    ASSERT_TRUE(server.listen());
    QNetworkAccessManager session;
    // How the close and the last bytes meet on the client's side varies from one request to the
    // next; some meetings once ended the reply as if it were whole.
    for (int attempt = 0; attempt < 300; ++attempt) {
        const Outcome outcome = fetch(session, server.origin().resolved(QUrl(QStringLiteral("/api/token"))));
        ASSERT_EQ(outcome.failure, HttpFailure::Kind::connectionLost)
            << "attempt " << attempt << (outcome.reply ? ": answered " + outcome.reply->body.toStdString() : "");
    }
}

TEST(BoundedRequest, RepliesThatRightlyEndAtTheCloseArriveWhole)
{
    const QByteArray text(3000, 'x');
    QByteArray packed = qCompress(text);
    packed.remove(0, 4); // qCompress's own length prefix; the rest is a zlib stream
    struct Row {
        const char *name;
        HttpAnswer answer;
        QByteArray body;
    };
    HttpAnswer deflated = HttpAnswer::json(200, packed);
    deflated.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "deflate"));
    HttpAnswer noContent = HttpAnswer::json(204, {});
    noContent.announcedLength = 10;
    const std::vector<Row> rows{
        {"whole body", HttpAnswer::json(200, text), text},
        {"unpacked body longer than the packed length", deflated, text},
        {"no content whatever its length", noContent, {}},
        {"error status with its body", HttpAnswer::json(503, "busy"), "busy"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackHttpServer server([&row](const HttpRequestRecord &) { return row.answer; });
        ASSERT_TRUE(server.listen());
        QNetworkAccessManager session;
        const Outcome outcome = fetch(session, server.origin().resolved(QUrl(QStringLiteral("/x"))));
        ASSERT_TRUE(outcome.reply) << int(outcome.failure.value_or(HttpFailure::Kind::other));
        EXPECT_EQ(outcome.reply->status, row.answer.status);
        EXPECT_EQ(outcome.reply->body, row.body);
    }
}
