/*
 * Follows JSON from request bytes to typed values and back to bytes. jsonObjectBody parses a body
 * and checks its keys, the field readers then take typed values out of the object, and a failure
 * in either step is an APIError that is compared whole. The helpers at the top turn a thrown error
 * into a returned value so that tables of cases can compare it. The last two tests cover the
 * equality of JSONValue and the encoder that writes it out.
 */
#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/APIJSONEncoder.h"
#include "ReceiverAPI/JSONBody.h"
#include "ReceiverAPI/JSONParser.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using tw::APIError;
using tw::JSONValue;

namespace {

const QSet<QString> kVolumeKeys{"db", "step"};

// Runs the action and hands back the APIError it threw. An action that throws nothing is recorded
// as a failure here, and the default error is returned only so that the caller can go on to its
// next case.
APIError refusal(const std::function<void()> &action)
{
    try {
        action();
    } catch (const APIError &error) {
        return error;
    }
    ADD_FAILURE() << "no APIError thrown";
    return {};
}

APIError bodyRefusal(const QByteArray &body, const QSet<QString> &allowed = kVolumeKeys)
{
    return refusal([&] { tw::jsonObjectBody(body, allowed); });
}

// The allowed keys cover the fields the typed tests use, so a refusal in those tests comes from
// the field reader and not from the key check.
tw::JSONObject object(const char *json)
{
    return tw::jsonObjectBody(json, {"db", "mute", "input", "x"});
}

TEST(JSONBody, RefusesBodiesThatAreNotAnObject)
{
    const APIError notJSON(400, "invalid_json", "The body is not valid JSON.");
    const APIError notObject(400, "invalid_json", "The body must be a JSON object.");
    const std::pair<QByteArray, APIError> cases[] = {
        {"", APIError(400, "missing_body", "A JSON object body is required.")},
        {" ", notJSON},
        {"{", notJSON},
        {"{\"db\":1,}", notJSON},
        {"{\"db\":01}", notJSON},
        {"{\"db\":\"\xff\"}", notJSON},
        {"{\"db\":\"\\ud800\"}", notJSON},
        {"{} {}", notJSON},
        {"null", notObject},
        {"[]", notObject},
        {"\"text\"", notObject},
        {"-3.5e2", notObject},
        {"true", notObject},
    };
    for (const auto &[body, error] : cases)
        EXPECT_EQ(bodyRefusal(body), error) << body.toStdString();
}

TEST(JSONBody, DeepNestingIsInvalidJSONNotACrash)
{
    const APIError notJSON(400, "invalid_json", "The body is not valid JSON.");
    EXPECT_EQ(bodyRefusal(QByteArray(65536, '[')), notJSON);
    EXPECT_EQ(bodyRefusal("{\"db\":" + QByteArray(65536, '{')), notJSON);
    // The outer object uses one level itself. With kMaxJSONDepth - 1 arrays inside it the total is
    // exactly the limit and parses; one more array puts it a level over and is refused.
    const QByteArray deepest = QByteArray(tw::kMaxJSONDepth - 1, '[') + QByteArray(tw::kMaxJSONDepth - 1, ']');
    EXPECT_TRUE(tw::parseJSON("{\"db\":" + deepest + "}"));
    const QByteArray tooDeep = QByteArray(tw::kMaxJSONDepth, '[') + QByteArray(tw::kMaxJSONDepth, ']');
    EXPECT_FALSE(tw::parseJSON("{\"db\":" + tooDeep + "}"));
}

TEST(JSONBody, ListsUnknownKeysSorted)
{
    // Capital letters sort before small ones, so B is listed ahead of x although x comes first in
    // the body. The known key db is not listed.
    EXPECT_EQ(bodyRefusal(R"({"db":-30,"x":1,"B":2})"),
              APIError(400, "unknown_field", "Unknown field(s): B, x. Allowed: db, step."));
    // Unknown keys are refused before any field is read.
    EXPECT_EQ(bodyRefusal(R"({"db":"loud","y":null})").code, "unknown_field");
    // Whitespace around the object is accepted, and a field that is missing reads as nullopt
    // instead of raising an error.
    const auto empty = tw::jsonObjectBody(" {} ", kVolumeKeys);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(tw::numberField("db", empty), std::nullopt);
    EXPECT_EQ(tw::stringField("step", empty), std::nullopt);
}

TEST(JSONBody, ReadsTypedFields)
{
    EXPECT_EQ(tw::boolField("mute", object(R"({"mute":false})")), false);
    EXPECT_EQ(tw::boolField("mute", object(R"({"mute":null})")), std::nullopt);
    // The body holds the JSON escape \n, so the decoded value ends in a real newline, which is
    // trimmed together with the spaces.
    EXPECT_EQ(tw::stringField("input", object("{\"input\":\"  HDMI 1 \\n\"}")), "HDMI 1");
    EXPECT_EQ(tw::numberField("db", object(R"({"db":-30})")), -30.0);
    EXPECT_EQ(tw::numberField("db", object(R"({"db":-2.5e1})")), -25.0);

    // A null field reads as absent, but a present value of the wrong type is refused: 1 is no
    // boolean, and true or "-30" is no number. 1e400 is well-formed JSON but too large for a
    // double, so it gets the same type error.
    const std::pair<std::function<void()>, APIError> refusals[] = {
        {[] { tw::boolField("mute", object(R"({"mute":1})")); },
         APIError(400, "invalid_type", "\"mute\" must be true or false.")},
        {[] { tw::stringField("input", object(R"({"input":"   "})")); },
         APIError(400, "invalid_value", "\"input\" must not be empty.")},
        {[] { tw::stringField("input", object(R"({"input":3})")); },
         APIError(400, "invalid_type", "\"input\" must be a string.")},
        {[] { tw::numberField("db", object(R"({"db":true})")); },
         APIError(400, "invalid_type", "\"db\" must be a number.")},
        {[] { tw::numberField("db", object(R"({"db":"-30"})")); },
         APIError(400, "invalid_type", "\"db\" must be a number.")},
        {[] { tw::numberField("db", object(R"({"db":1e400})")); },
         APIError(400, "invalid_type", "\"db\" must be a number.")},
    };
    for (const auto &[action, error] : refusals)
        EXPECT_EQ(refusal(action), error) << error.message.toStdString();
}

TEST(JSONValue, DeepEquality)
{
    // The two objects are built in opposite key order, and one number comes from an integer and
    // the other from a double. Neither difference may affect equality.
    const JSONValue a = JSONValue::object({{"x", JSONValue::number(1)}, {"y", JSONValue::strings({"a"})}});
    JSONValue::Object members;
    members.emplace("y", JSONValue::strings({"a"}));
    members.emplace("x", JSONValue::number(1.0));
    EXPECT_EQ(a, JSONValue::object(members));
    EXPECT_NE(JSONValue::null(), JSONValue::string("null"));
    // NaN keeps its floating-point meaning and differs even from itself, so a value that holds one
    // never equals its own copy.
    EXPECT_NE(JSONValue::number(std::nan("")), JSONValue::number(std::nan("")));
    EXPECT_NE(JSONValue::boolean(true), JSONValue::number(1));
}

TEST(APIJSONEncoder, WritesCompactSortedJSON)
{
    // The keys are given out of order to show that the output sorts them: n, ok, power, zone. The
    // numbers cover the forms that are easy to get wrong, such as -0.0, which keeps its sign, and
    // 1e21, which is written with an exponent.
    const JSONValue value = JSONValue::object({
        {"zone", JSONValue::string("main")},
        {"ok", JSONValue::boolean(true)},
        {"power", JSONValue::string("a/b \"q\" \\ \n\x01 é")},
        {"n", JSONValue::array({JSONValue::number(-20), JSONValue::number(0.5), JSONValue::number(-0.0),
                                JSONValue::number(1e21), JSONValue::number(0.00001), JSONValue::null()})},
    });
    // A raw string does not decode \xc3\xa9, so those two bytes are joined in from an ordinary
    // literal. They show that é goes out as plain UTF-8, while the slash and the control character
    // are escaped.
    EXPECT_EQ(tw::apiJSONEncoder().encode(value),
              QByteArray(R"({"n":[-20,0.5,-0,1e+21,1e-05,null],"ok":true,"power":"a\/b \"q\" \\ \n\u0001 )") + "\xc3\xa9"
                  + R"(","zone":"main"})");
    EXPECT_THROW(tw::apiJSONEncoder().encode(JSONValue::number(INFINITY)), tw::JSONEncodingError);
}

} // namespace
