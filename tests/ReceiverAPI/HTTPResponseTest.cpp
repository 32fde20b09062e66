/*
 * Pins the exact bytes and fields of HTTP replies: the status line, the header order, the body
 * length and the blank line that ends the head. Three of the tests start from an APIError, turn it
 * into a response with HTTPResponse::error, then compare single fields or the serialized bytes.
 * The tests share no state, so they can run in any order.
 */
#include "ReceiverAPI/HTTPResponse.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

using tw::APIError;
using tw::HTTPResponse;

namespace {

TEST(HTTPResponse, SerializesNoContentExactly)
{
    HTTPResponse response;
    response.status = 204;
    EXPECT_EQ(response.serialized(), "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

TEST(HTTPResponse, TimeoutReplyBytes)
{
    const QByteArray body = R"({"error":{"code":"timeout","message":"The request took too long to arrive.","status":408}})";
    // The expected reply spells out Content-Length 90, so this stops the test first if the message
    // text is edited without the number.
    ASSERT_EQ(body.size(), 90);
    EXPECT_EQ(HTTPResponse::error(tw::RequestErrors::timeout()).serialized(),
              "HTTP/1.1 408 Request Timeout\r\nContent-Type: application/json; charset=utf-8\r\n"
              "Content-Length: 90\r\nConnection: close\r\n\r\n"
                  + body);
}

TEST(HTTPResponse, ErrorRepliesAddTheirHeadersAfterContentType)
{
    const HTTPResponse limited = HTTPResponse::error(APIError(429, "rate_limited", "m", std::nullopt, std::nullopt, 1));
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.headers, (QList<std::pair<QString, QString>>{
                                   {"Content-Type", "application/json; charset=utf-8"}, {"Retry-After", "1"}}));
    const HTTPResponse unauthorized = HTTPResponse::error(APIError(401, "unauthorized", "m"));
    EXPECT_EQ(unauthorized.headers, (QList<std::pair<QString, QString>>{
                                        {"Content-Type", "application/json; charset=utf-8"},
                                        {"WWW-Authenticate", "Bearer realm=\"Tonewick\""}}));
    // The lookup ignores case, and a header that is absent gives nullopt rather than an empty
    // string.
    EXPECT_EQ(unauthorized.headerValue("www-authenticate"), "Bearer realm=\"Tonewick\"");
    EXPECT_EQ(unauthorized.headerValue("Retry-After"), std::nullopt);
}

TEST(HTTPResponse, UnencodableValueGivesEmptyObject)
{
    APIError error(422, "volume_above_cap", "m");
    // JSON has no way to write NaN, so the body falls back to an empty object while the status 422
    // is kept.
    error.cap = std::nan("");
    const HTTPResponse response = HTTPResponse::error(error);
    EXPECT_EQ(response.status, 422);
    EXPECT_EQ(response.body, "{}");
}

TEST(HTTPResponse, ReasonPhrases)
{
    // The last row, 418, is a code without a phrase of its own and shows the fallback built from
    // the number.
    const std::pair<int, const char *> cases[] = {
        {200, "OK"}, {201, "Created"}, {204, "No Content"}, {400, "Bad Request"}, {401, "Unauthorized"},
        {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"}, {408, "Request Timeout"},
        {413, "Content Too Large"}, {422, "Unprocessable Content"}, {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
        {502, "Bad Gateway"}, {418, "Status 418"},
    };
    for (const auto &[status, phrase] : cases)
        EXPECT_EQ(HTTPResponse::reasonPhrase(status), phrase) << status;
}

} // namespace
