// Numbers inside sentences: the fixed form where it stands for the very number, otherwise the
// shortest exact form, never hundreds of digits and never "-0".
#include "platform/SentenceNumber.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SentenceNumber, FixedWhereExactElseTheShortestFormThatReadsBack)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int decimals;
        const char *text;
    } cases[] = {
        // The fixed forms, where they read back as the number.
        {-20, 0, "-20"},
        {-20, 1, "-20.0"},
        {-20.5, 1, "-20.5"},
        {6, 0, "6"},
        {0.5, 1, "0.5"},
        {999999, 0, "999999"},
        {-80.5, 1, "-80.5"},
        // Zero has no sign.
        {0.0, 0, "0"},
        {-0.0, 0, "0"},
        {-0.0, 1, "0.0"},
        // One decimal would read back as another number.
        {-19.9999999999, 1, "-19.9999999999"},
        {-20.25, 1, "-20.25"},
        {-0.04, 1, "-0.04"},
        {0.1 + 0.2, 1, "0.30000000000000004"},
        {999999.5, 0, "999999.5"},
        // An exponent from 1e6 up and for tiny values, instead of hundreds of digits.
        {1e6, 0, "1e+06"},
        {1e308, 0, "1e+308"},
        {-1e308, 1, "-1e+308"},
        {-std::numeric_limits<double>::max(), 0, "-1.7976931348623157e+308"},
        {1234567.5, 1, "1.2345675e+06"},
        {2.5e-7, 1, "2.5e-07"},
        {5e-324, 1, "5e-324"},
        {1e-4, 1, "0.0001"},
        // Not numbers at all.
        {std::numeric_limits<double>::quiet_NaN(), 1, "nan"},
        {kInf, 0, "inf"},
        {-kInf, 1, "-inf"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tw::sentenceNumber(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value << " " << c.decimals;
        if (std::isfinite(c.value)) {
            EXPECT_EQ(QString::fromLatin1(c.text).toDouble(), c.value) << c.text << " does not read back";
        }
    }
}

} // namespace
