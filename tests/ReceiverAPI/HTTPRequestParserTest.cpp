/*
 * Checks how an HTTP/1 request parser turns incoming bytes into a state: more bytes needed, a
 * complete request, or a failure with its error. The parser keeps what it was fed between calls,
 * so the helpers build a new one for each input, and a test that feeds several reads holds on to
 * its own. Feeding the same bytes whole and one at a time shows that the outcome does not depend
 * on the reads. Refused requests run as a parameterised table, one expected error per row. Request
 * targets are checked through a static function without a parser, and the request's own
 * constructor comes last.
 */
#include "ReceiverAPI/HTTPRequestParser.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using tw::APIError;
using tw::HTTPRequestParser;
using State = HTTPRequestParser::State;

namespace {

// Feeds everything in a single read to a new parser, so nothing is left over from an earlier case.
State parseWhole(const QByteArray &bytes, qsizetype maxBody = tw::kMaxBodyBytes)
{
    HTTPRequestParser parser(tw::kMaxHeaderBytes, maxBody);
    return parser.parse(bytes);
}

State parseByteByByte(const QByteArray &bytes)
{
    HTTPRequestParser parser;
    State state;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        state = parser.parse(QByteArrayView(bytes.constData() + i, 1));
        // A parser may decide early, as with a bad header line, and the rest of the bytes is then
        // not fed. On the last byte any state is returned, including one that still needs more.
        if (i + 1 < bytes.size() && !state.isNeedMore())
            return state; // decided before the last byte
    }
    return state;
}

TEST(HTTPRequestParser, CompletesASimpleRequest)
{
    const State state = parseWhole("GET /api/v1/status HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(state.isComplete());
    const auto &request = state.request();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.pathSegments, QStringList({"api", "v1", "status"}));
    EXPECT_TRUE(request.query.isEmpty());
    // The header name is stored in lower case, whatever its spelling in the request.
    EXPECT_EQ(request.headers, (QMap<QString, QString>{{"host", "x"}}));
    EXPECT_TRUE(request.body.isEmpty());
}

TEST(HTTPRequestParser, ByteByByteNeedsMoreUntilTheLastByte)
{
    const QByteArray bytes = "POST /api/v1/volume HTTP/1.1\r\nContent-Length: 9\r\n\r\n{\"db\":-3}";
    HTTPRequestParser parser;
    // Stops one byte short: the body {"db":-3} has exactly the 9 bytes announced, so each shorter
    // input must still be incomplete.
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
        ASSERT_TRUE(parser.parse(QByteArrayView(bytes.constData() + i, 1)).isNeedMore()) << i;
    const State last = parser.parse(QByteArrayView(bytes.constData() + bytes.size() - 1, 1));
    ASSERT_TRUE(last.isComplete());
    EXPECT_EQ(last.request().body, "{\"db\":-3}");
}

// Requests whose head stays under the limit give the same outcome however they are split.
TEST(HTTPRequestParser, SplittingNeverChangesTheOutcome)
{
    const QByteArray longHeader = "X-Long: " + QByteArray(16000, 'a') + "\r\n";
    // In the power request the two x belong to the body: 14 bytes of JSON and 2 more make the
    // announced 16. The last request never completes, as it brings 2 of 5 body bytes, so both ways
    // must end in needing more.
    const QByteArray requests[] = {
        "GET /api/v1/status?zone=zone2 HTTP/1.1\r\nHost: x\r\n\r\n",
        "POST /api/v1/power HTTP/1.1\r\nContent-Length: 16\r\n\r\n{\"power\":\"on\"}xx",
        "GET /x HTTP/1.1\r\n" + longHeader + "\r\n",
        "GET /x HTTP/2\r\n\r\n",
        "GET /x HTTP/1.1\r\nbad line\r\n\r\n",
        "GET /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
        "GET /x HTTP/1.1\r\nContent-Length: 65537\r\n\r\n",
        "GET /x HTTP/1.1\r\nContent-Length: 1 2\r\n\r\n",
        "GET /x HTTP/1.1\r\nX: \xff\r\n\r\n",
        "GET /x HTTP/1.1\r\nContent-Length: 5\r\n\r\nab",
    };
    for (const QByteArray &bytes : requests)
        EXPECT_EQ(parseByteByByte(bytes), parseWhole(bytes)) << bytes.left(60).toStdString();
}

TEST(HTTPRequestParser, HeadLimitCountsTheBuffer)
{
    // Past the limit without a blank line: refused even if the blank line would come next.
    HTTPRequestParser parser;
    // The first 20 bytes and 16400 letters make 16420 bytes with no blank line among them.
    const QByteArray head = "GET /x HTTP/1.1\r\nX: " + QByteArray(16400, 'a');
    const State state = parser.parse(head);
    ASSERT_TRUE(state.isFailed());
    EXPECT_EQ(state.error(), tw::RequestErrors::headersTooLarge());

    // Exactly the limit before the blank line, completed in the read that passes the limit.
    QByteArray exact = "GET /x HTTP/1.1\r\nX: ";
    // Fills the header value until the head is exactly as long as the limit.
    exact += QByteArray(tw::kMaxHeaderBytes - exact.size(), 'b');
    ASSERT_EQ(exact.size(), tw::kMaxHeaderBytes);
    // The four closing bytes take the read past the limit, yet it completes, because the head
    // before them is not too long. With one more letter, as in the next check, the same ending is
    // refused.
    EXPECT_TRUE(parseWhole(exact + "\r\n\r\n").isComplete());
    EXPECT_EQ(parseWhole(exact + "b\r\n\r\n").error(), tw::RequestErrors::headersTooLarge());

    // The same head fed in two reads: the first stays within the limit.
    HTTPRequestParser split;
    // A buffer as long as the limit is not over it, so the parser goes on waiting for the blank
    // line.
    EXPECT_TRUE(split.parse(exact).isNeedMore());
    EXPECT_TRUE(split.parse("\r\n\r\n").isComplete());
}

// One refused request. The name becomes part of the test's name, so it must be unique and hold
// only characters GoogleTest accepts there.
struct Refusal {
    const char *name;
    QByteArray bytes;
    APIError error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refusal.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Refusal &r, std::ostream *os)
{
    *os << r.name;
}

class HTTPRequestParserRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(HTTPRequestParserRefusal, FailsWithItsError)
{
    const State state = parseWhole(GetParam().bytes);
    // Checked first, so that the error is read only from a state that has one.
    ASSERT_TRUE(state.isFailed());
    EXPECT_EQ(state.error(), GetParam().error);
}

// Some rows fix the order of the checks. Transfer-Encoding is refused before the bad
// Content-Length beside it is looked at, even with the value identity. The length
// 9223372036854775808 is one more than a signed 64-bit number holds and so is invalid, while
// 9223372036854775807 can be read and is then too large, just as 65537 is one over the limit of
// 65536. The two unequal lengths are spelled in different case, so names must be compared without
// it. The bad UTF-8 rows cover both the request line and a header.
INSTANTIATE_TEST_SUITE_P(
    Cases, HTTPRequestParserRefusal,
    testing::Values(
        Refusal{"twoPieces", "GET /x\r\n\r\n", tw::RequestErrors::malformedRequestLine()},
        Refusal{"http2", "GET /x HTTP/2\r\n\r\n", tw::RequestErrors::malformedRequestLine()},
        Refusal{"fourPieces", "GET /x y HTTP/1.1\r\n\r\n", tw::RequestErrors::malformedRequestLine()},
        Refusal{"tabIsNotASeparator", "GET\t/x HTTP/1.1\r\n\r\n", tw::RequestErrors::malformedRequestLine()},
        Refusal{"headerWithoutColon", "GET /x HTTP/1.1\r\nHost x\r\nbad\r\n\r\n",
                tw::RequestErrors::malformedHeaderLine()},
        Refusal{"spaceBeforeColon", "POST /x HTTP/1.1\r\nContent-Length : 3\r\n\r\nabc",
                tw::RequestErrors::malformedHeaderLine()},
        Refusal{"tabBeforeColon", "GET /x HTTP/1.1\r\nHost\t: x\r\n\r\n", tw::RequestErrors::malformedHeaderLine()},
        Refusal{"foldedLine", "POST /x HTTP/1.1\r\nX-A: a\r\n Content-Length: 3\r\n\r\nabc",
                tw::RequestErrors::malformedHeaderLine()},
        Refusal{"foldedByATab", "GET /x HTTP/1.1\r\nX-A: a\r\n\tcontinued\r\n\r\n",
                tw::RequestErrors::malformedHeaderLine()},
        Refusal{"twoDifferentLengths", "POST /x HTTP/1.1\r\nContent-Length: 3\r\ncontent-length: 5\r\n\r\nabcde",
                tw::RequestErrors::invalidContentLength()},
        Refusal{"notUtf8", "GET /x HTTP/1.1\r\nX: \xc3\x28\r\n\r\n", tw::RequestErrors::headersNotUtf8()},
        Refusal{"overlongUtf8", "GET /\xc0\xaf HTTP/1.1\r\n\r\n", tw::RequestErrors::headersNotUtf8()},
        Refusal{"transferEncodingBeforeLength",
                "GET /x HTTP/1.1\r\nContent-Length: abc\r\nTransfer-Encoding: identity\r\n\r\n",
                tw::RequestErrors::chunkedNotSupported()},
        Refusal{"lengthNotNumber", "GET /x HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
                tw::RequestErrors::invalidContentLength()},
        Refusal{"lengthNegative", "GET /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
                tw::RequestErrors::invalidContentLength()},
        Refusal{"lengthInnerSpace", "GET /x HTTP/1.1\r\nContent-Length: 1 2\r\n\r\n",
                tw::RequestErrors::invalidContentLength()},
        Refusal{"lengthEmpty", "GET /x HTTP/1.1\r\nContent-Length:\r\n\r\n", tw::RequestErrors::invalidContentLength()},
        Refusal{"lengthOverflows", "GET /x HTTP/1.1\r\nContent-Length: 9223372036854775808\r\n\r\n",
                tw::RequestErrors::invalidContentLength()},
        Refusal{"lengthHuge", "GET /x HTTP/1.1\r\nContent-Length: 9223372036854775807\r\n\r\n",
                tw::RequestErrors::bodyTooLarge(65536)},
        Refusal{"bodyTooLarge", "POST /x HTTP/1.1\r\nContent-Length: 65537\r\n\r\n",
                tw::RequestErrors::bodyTooLarge(65536)}),
    [](const testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

TEST(HTTPRequestParser, ReadsHeadersAndLengths)
{
    // One request for several rules: a lower-case method is raised, version 1.0 is accepted,
    // spaces around a value are dropped, and of two headers with the same name the last one wins.
    const State lower = parseWhole("get /x HTTP/1.0\r\nContent-Type:  text/plain \r\nX-A: 1\r\nX-A: 2\r\n\r\n");
    ASSERT_TRUE(lower.isComplete());
    EXPECT_EQ(lower.request().method, "GET");
    EXPECT_EQ(lower.request().headers.value("content-type"), "text/plain");
    EXPECT_EQ(lower.request().headers.value("x-a"), "2");

    EXPECT_TRUE(parseWhole("GET   /x   HTTP/1.1\r\n\r\n").isComplete());

    const State plus = parseWhole("POST /x HTTP/1.1\r\nContent-Length: +5\r\n\r\nabcde");
    ASSERT_TRUE(plus.isComplete());
    EXPECT_EQ(plus.request().body, "abcde");

    // Repeated lengths are accepted when they agree. The second has an extra space, so the values
    // are compared after trimming.
    const State sameLengthTwice = parseWhole("POST /x HTTP/1.1\r\nContent-Length: 3\r\nContent-Length:  3\r\n\r\nabc");
    ASSERT_TRUE(sameLengthTwice.isComplete());
    EXPECT_EQ(sameLengthTwice.request().body, "abc");

    const State extra = parseWhole("POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcde");
    ASSERT_TRUE(extra.isComplete());
    // The body ends at the announced length, and the surplus "de" does not become part of it.
    EXPECT_EQ(extra.request().body, "abc");

    // Exactly the limit is allowed, so the parser waits for the body here, where 65537 fails at
    // once.
    EXPECT_TRUE(parseWhole("POST /x HTTP/1.1\r\nContent-Length: 65536\r\n\r\n").isNeedMore());
}

TEST(HTTPRequestParser, StaysDecidedAndStopsKeepingBytes)
{
    HTTPRequestParser parser;
    const State first = parser.parse("GET /x HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(first.isComplete());
    const qsizetype size = parser.buffer().size();
    // A parser serves one request: once decided, it gives the same state again, even for a valid
    // request to another path. The unchanged buffer size shows that later bytes are not kept.
    EXPECT_EQ(parser.parse("GET /y HTTP/1.1\r\n\r\n"), first);
    EXPECT_EQ(parser.buffer().size(), size);
}

struct TargetCase {
    const char *target;
    QStringList segments;
    QMap<QString, QString> query;
    // The default lets a row without repeated keys leave this out.
    QStringList repeated = {}; // the keys given more than once
};

TEST(HTTPRequestParser, ParsesTargets)
{
    // Paths are split before decoding, so a%2Fb stays one segment, and empty segments vanish. A
    // piece with a bad escape is kept wholly as written: %c3%a9% keeps even its valid part, and
    // %zz+1 its plus. Otherwise a plus means a space in a query but not in a path; a+b%2B gives "a
    // b+", so the plus is replaced before the escapes are decoded. Keys are decoded before they
    // are compared, so %7Aone counts as a third zone: the last value wins and the key is listed
    // once as repeated. Only the first equals sign divides a pair.
    const TargetCase cases[] = {
        {"/api/v1/scenes/Movie%20Night?zone=zone2&x", {"api", "v1", "scenes", "Movie Night"}, {{"zone", "zone2"}, {"x", ""}}},
        {"/api/v1/", {"api", "v1"}, {}},
        {"api//v1", {"api", "v1"}, {}},
        {"/a%2Fb/c", {"a/b", "c"}, {}},
        {"/%zz", {"%zz"}, {}},
        {"/%c3%a9%", {"%c3%a9%"}, {}},
        {"/%ff", {"%ff"}, {}},
        {"/a+b", {"a+b"}, {}},
        {"/x?a=1&a=2", {"x"}, {{"a", "2"}}, {"a"}},
        {"/x?zone=main&b&zone=zone2&%7Aone=main&b=", {"x"}, {{"zone", "main"}, {"b", ""}}, {"zone", "b"}},
        {"/x?zone=main&Zone=zone2", {"x"}, {{"zone", "main"}, {"Zone", "zone2"}}},
        {"/x?q=a+b%2B", {"x"}, {{"q", "a b+"}}},
        {"/x?q=%zz+1", {"x"}, {{"q", "%zz+1"}}},
        {"/x?k=a=b&&", {"x"}, {{"k", "a=b"}}},
        {"/x?", {"x"}, {}},
        {"/x?a?b=c", {"x"}, {{"a?b", "c"}}},
    };
    for (const auto &c : cases) {
        const HTTPRequestParser::Target parsed = HTTPRequestParser::parseTarget(c.target);
        EXPECT_EQ(parsed.pathSegments, c.segments) << c.target;
        EXPECT_EQ(parsed.query, c.query) << c.target;
        EXPECT_EQ(parsed.repeatedQueryKeys, c.repeated) << c.target;
    }
}

TEST(HTTPRequest, InitLowerCasesNamesAndUpperCasesMethod)
{
    // The constructor splits the target and normalises the method and header names itself, so a
    // request built by hand can be read like a parsed one.
    const tw::HTTPRequest request("post", "/api/v1/x?zone=main", {{"Authorization", "Bearer t"}}, "{}");
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.pathSegments, QStringList({"api", "v1", "x"}));
    EXPECT_EQ(request.query.value("zone"), "main");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer t");
    EXPECT_EQ(request.body, "{}");
}

} // namespace
