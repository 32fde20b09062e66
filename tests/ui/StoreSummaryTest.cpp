// The plain texts the windows show for the store's state.
#include "ui/Faceplate/StoreSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tw;

TEST(StoreSummary, VolumeText)
{
    struct Case {
        std::optional<double> db;
        const char *text;
    };
    // One decimal is always shown and the sign is kept, even on a negative zero. -80.25 lies
    // exactly between two results and must give -80.2. A missing value, NaN and infinity all give
    // the dash, never a number.
    const Case cases[] = {
        {-32.5, "-32.5 dB"}, {0.0, "0.0 dB"}, {-0.0, "-0.0 dB"}, {-80.25, "-80.2 dB"},
        {16.5, "16.5 dB"},   {std::nullopt, "\u2014"}, {std::nan(""), "\u2014"},
        {std::numeric_limits<double>::infinity(), "\u2014"},
    };
    // 999 only labels the missing value in a failure message.
    for (const Case &c : cases)
        EXPECT_EQ(volumeText(c.db), QString::fromUtf8(c.text)) << (c.db ? *c.db : 999);
}

TEST(StoreSummary, InputTextPrefersTheReceiversNames)
{
    // The same status gains one better source at a time: no status or an empty input gives the
    // dash, then the raw id "hdmi1", then the status's own text "HDMI1", and last the name listed
    // under that id, which wins over both.
    ZoneStatus status;
    status.input = QStringLiteral("hdmi1");
    EXPECT_EQ(inputText(std::nullopt, std::nullopt), QString::fromUtf8("\u2014"));
    EXPECT_EQ(inputText(ZoneStatus{}, std::nullopt), QString::fromUtf8("\u2014"));
    EXPECT_EQ(inputText(status, std::nullopt), QStringLiteral("hdmi1"));
    status.inputText = QStringLiteral("HDMI1");
    EXPECT_EQ(inputText(status, std::nullopt), QStringLiteral("HDMI1"));
    NameText names;
    names.inputList = QList<IDText>{{QStringLiteral("hdmi1"), QStringLiteral("Apple TV")}};
    EXPECT_EQ(inputText(status, names), QStringLiteral("Apple TV"));
    // Names are shown as they come, markup and all.
    names.inputList = QList<IDText>{{QStringLiteral("hdmi1"), QStringLiteral("<b>&TV</b>")}};
    EXPECT_EQ(inputText(status, names), QStringLiteral("<b>&TV</b>"));
}
