/*
 * Pins the wire form, number formatting, equality and fixed texts of the API's errors. Encoding
 * cases go from an error through toJSON and the encoder to exact bytes; decoding cases go from
 * text through parseJSON and fromJSON to an optional that is compared with a hand-built error. The
 * cases share no state, so they can run in any order.
 */
#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/APIJSONEncoder.h"
#include "ReceiverAPI/JSONParser.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

using tw::APIError;
using tw::ErrorEnvelope;

namespace {

QByteArray encode(const tw::JSONValue &value)
{
    return tw::apiJSONEncoder().encode(value);
}

TEST(APIError, EncodesOnlyPresentFieldsInSortedOrder)
{
    EXPECT_EQ(encode(APIError(400, "x_y", "Text.").toJSON()), R"({"code":"x_y","message":"Text.","status":400})");
    // With all optional fields set, keys still come out alphabetically, the whole cap -20.0 is
    // written as -20, and the slash in A/B is escaped.
    EXPECT_EQ(encode(APIError(422, "c", "m", -20.0, QStringList{"A/B"}, 3).toJSON()),
              R"({"cap":-20,"code":"c","message":"m","retryAfterSeconds":3,"status":422,"validNames":["A\/B"]})");
}

TEST(APIError, TimeoutEnvelopeIsOneCompactLine)
{
    EXPECT_EQ(encode(ErrorEnvelope{tw::RequestErrors::timeout()}.toJSON()),
              R"({"error":{"code":"timeout","message":"The request took too long to arrive.","status":408}})");
}

TEST(APIError, DecodesEnvelopesAndRequiresTheThreeKeys)
{
    const auto minimal = ErrorEnvelope::fromJSON(*tw::parseJSON(R"({"error":{"status":404,"code":"n","message":"m"}})"));
    // Ends the test here on a failed decode, before the next line dereferences an empty optional.
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->error, APIError(404, "n", "m"));

    // A null cap or validNames counts as absent, just like a missing key, and does not fail the
    // decode.
    const auto withNulls = APIError::fromJSON(
        *tw::parseJSON(R"({"status":429,"code":"r","message":"m","cap":null,"validNames":null,"retryAfterSeconds":2})"));
    ASSERT_TRUE(withNulls);
    EXPECT_EQ(*withNulls, APIError(429, "r", "m", std::nullopt, std::nullopt, 2));

    // The envelope fails as a whole when its inner error lacks a key, here the message; below, a
    // status given as the string "404" is not converted to a number.
    EXPECT_FALSE(ErrorEnvelope::fromJSON(*tw::parseJSON(R"({"error":{"status":404,"code":"n"}})")));
    EXPECT_FALSE(APIError::fromJSON(*tw::parseJSON(R"({"status":"404","code":"n","message":"m"})")));

    const APIError full(422, "c", "m", -20.5, QStringList{"a", "b"}, 1);
    EXPECT_EQ(APIError::fromJSON(*tw::parseJSON(encode(full.toJSON()))), full);
}

TEST(APIError, FormatsDecibels)
{
    const std::pair<double, const char *> cases[] = {
        {0, "0"},     {-80.5, "-80.5"}, {6, "6"},     {-6, "-6"},         {-20, "-20"},
        {2.5, "2.5"}, {0.5, "0.5"},     {1.0, "1"},   {999999, "999999"},
        // Where one decimal would name another number, the shortest exact form; an exponent
        // from 1e6 up; zero without a sign.
        {-0.04, "-0.04"}, {-30.25, "-30.25"}, {-19.9999999999, "-19.9999999999"},
        {1e6, "1e+06"},   {1e308, "1e+308"},  {-1e308, "-1e+308"}, {-0.0, "0"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(APIError::formatDb(value), QString::fromLatin1(text)) << value;
    // Rounded to one decimal, this volume would read as -20 and the sentence would claim that -20
    // is above -20.
    EXPECT_EQ(APIError::volumeAboveCap(-19.9999999999, -20).message,
              "Volume -19.9999999999 dB is above the cap of -20 dB.");
    EXPECT_EQ(APIError::volumeAboveCap(-0.0, -1).message, "Volume 0 dB is above the cap of -1 dB.");
}

TEST(APIError, VolumeAboveCap)
{
    const APIError error = APIError::volumeAboveCap(-10, -20);
    EXPECT_EQ(error, APIError(422, "volume_above_cap", "Volume -10 dB is above the cap of -20 dB.", -20.0));
    EXPECT_EQ(APIError::volumeAboveCap(-10, -20.5).message, "Volume -10 dB is above the cap of -20.5 dB.");
    // Compares characters, since what() returns a C string and a plain equality would compare
    // pointers.
    EXPECT_STREQ(error.what(), "Volume -10 dB is above the cap of -20 dB.");
    EXPECT_EQ(error.errorDescription(), error.message);
}

TEST(APIError, EqualityComparesEveryField)
{
    const APIError base(429, "rate_limited", "m");
    APIError withZero = base;
    // A retry of zero seconds is a value of its own, distinct from no retry time.
    withZero.retryAfterSeconds = 0;
    EXPECT_NE(base, withZero);
    APIError nanCap = base;
    nanCap.cap = std::nan("");
    // NaN is unequal to itself, so an error with a NaN cap differs even from itself.
    EXPECT_NE(nanCap, nanCap);
    // The order of the valid names counts, not just their set.
    EXPECT_NE(APIError(400, "a", "m", std::nullopt, QStringList{"x", "y"}),
              APIError(400, "a", "m", std::nullopt, QStringList{"y", "x"}));
}

TEST(APIError, RequestSideMessages)
{
    struct Row {
        APIError error;
        int status;
        const char *code;
        const char *message;
    };
    // Four rows share status 400 and the code malformed_request, so only the message tells them
    // apart.
    const Row rows[] = {
        {tw::RequestErrors::headersTooLarge(), 431, "headers_too_large", "Request headers are too large."},
        {tw::RequestErrors::headersNotUtf8(), 400, "malformed_request", "Request headers are not valid UTF-8."},
        {tw::RequestErrors::malformedRequestLine(), 400, "malformed_request", "Malformed request line."},
        {tw::RequestErrors::malformedHeaderLine(), 400, "malformed_request", "Malformed header line."},
        {tw::RequestErrors::invalidContentLength(), 400, "malformed_request", "Invalid Content-Length."},
        {tw::RequestErrors::chunkedNotSupported(), 501, "chunked_not_supported",
         "Send a Content-Length body, not chunked."},
        {tw::RequestErrors::bodyTooLarge(65536), 413, "body_too_large", "Request body is larger than 65536 bytes."},
        {tw::RequestErrors::timeout(), 408, "timeout", "The request took too long to arrive."},
    };
    for (const auto &row : rows) {
        // The expected error is built without cap, names or retry time, so a row also fails if its
        // factory sets one of them.
        EXPECT_EQ(row.error, APIError(row.status, row.code, row.message)) << row.message;
    }
}

} // namespace
