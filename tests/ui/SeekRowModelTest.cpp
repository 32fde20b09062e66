// The position row's numbers: which source it follows, the slider's range and value, the
// time texts, the help text and the message line.
#include "ui/NowPlaying/SeekRowModel.h"

#include <gtest/gtest.h>

using namespace tw;

// Two tables of cases check the pure functions behind the position row. The first gives
// playTimeText a number of seconds or none; the second fills SeekInputs, passes them to
// seekRowState and compares each resulting field with the expected one. No widget or store is
// needed, since the inputs carry everything the result depends on.
TEST(SeekRowModel, TimesAreMinutesAndSeconds)
{
    // Minutes do not roll over into hours: 3725 s is 62 * 60 + 5, so "62:05". An unknown time
    // gives dashes, unlike 0.
    const std::pair<std::optional<qint64>, const char *> cases[] = {
        {0, "0:00"}, {59, "0:59"}, {125, "2:05"}, {3725, "62:05"}, {std::nullopt, "–:––"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(playTimeText(seconds), QString::fromUtf8(text));
}

TEST(SeekRowModel, FollowsSpotifyOrTheReceiverAndSaysWhySeekingIsOff)
{
    using Message = SeekRowState::Message;
    struct Case {
        const char *name;
        SeekInputs in;
        bool spotifyMode, enabled;
        qint64 maximum, value;
        const char *elapsed, *total, *accessible, *help;
        Message kind;
        const char *message;
    };
    // The receiver counts in whole seconds and the slider in milliseconds, so 250 and 120 come out
    // as a maximum of 250000 and a value of 120000.
    SeekInputs receiverOnly;
    receiverOnly.showsReceiverPlayInfo = true;
    receiverOnly.receiverTotalSeconds = 250;
    receiverOnly.receiverPositionSeconds = 120;
    SeekInputs standby;
    standby.spotifyPresent = true;
    standby.unavailableReason = QStringLiteral("Seeking unavailable in standby");
    SeekInputs seekable;
    seekable.spotifyPresent = true;
    seekable.hasCurrentPlayback = true;
    seekable.spotifyDurationMS = 250000;
    // The fraction is cut off, not rounded: the slider gets 59999 and the text stays "0:59", where
    // rounding up to 60000 would show "1:00".
    seekable.spotifyPositionMS = 59999.9;
    SeekInputs withMessage = seekable;
    withMessage.seekMessage = QStringLiteral("Seek not confirmed.");
    // With both texts set, the message line shows the seek message, while the reason still
    // disables the slider and becomes the help text.
    withMessage.unavailableReason = QStringLiteral("Seeking…");
    SeekInputs tiny = seekable;
    // The slider's maximum follows even a 1 ms or 2 ms duration, but the total is shown as dashes.
    // The known position of 0 still reads "0:00".
    tiny.spotifyDurationMS = 1;
    tiny.spotifyPositionMS = 0;
    SeekInputs two = tiny;
    two.spotifyDurationMS = 2;
    // With no playback and no reason, the row stays enabled with a range of 0 to 1. The elapsed
    // text is dashes, yet the accessible value says "0:00".
    SeekInputs nothing;
    nothing.spotifyPresent = true;
    const Case cases[] = {
        {"receiver's own playback, no Spotify store", receiverOnly, false, false, 250000, 120000, "2:00", "4:10",
         "2:00 of 4:10", "Drag to seek on this receiver", Message::reason, "Seeking unavailable for this source"},
        {"Spotify store, zone in standby", standby, false, false, 1, 0, "–:––", "–:––", "0:00 of –:––",
         "Seeking unavailable in standby", Message::reason, "Seeking unavailable in standby"},
        {"Spotify current and seekable", seekable, true, true, 250000, 59999, "0:59", "4:10", "0:59 of 4:10",
         "Drag to seek on this receiver", Message::none, ""},
        {"a seek message wins over a reason", withMessage, true, false, 250000, 59999, "0:59", "4:10",
         "0:59 of 4:10", "Seeking…", Message::seekMessage, "Seek not confirmed."},
        {"1 ms track", tiny, true, true, 1, 0, "0:00", "–:––", "0:00 of –:––", "Drag to seek on this receiver",
         Message::none, ""},
        {"2 ms track", two, true, true, 2, 0, "0:00", "–:––", "0:00 of –:––", "Drag to seek on this receiver",
         Message::none, ""},
        {"Spotify store, nothing anywhere", nothing, false, true, 1, 0, "–:––", "–:––", "0:00 of –:––",
         "Drag to seek on this receiver", Message::none, ""},
    };
    for (const Case &c : cases) {
        // Names the case in every failure below, as the checks themselves do not say which row
        // they belong to.
        SCOPED_TRACE(c.name);
        const SeekRowState s = seekRowState(c.in);
        EXPECT_EQ(s.spotifyMode, c.spotifyMode);
        EXPECT_EQ(s.enabled, c.enabled);
        EXPECT_EQ(s.sliderMaximum, c.maximum);
        EXPECT_EQ(s.sliderValue, c.value);
        // The expected texts hold dashes and an ellipsis outside ASCII, so they are decoded as
        // UTF-8 before comparing.
        EXPECT_EQ(s.elapsed, QString::fromUtf8(c.elapsed));
        EXPECT_EQ(s.total, QString::fromUtf8(c.total));
        EXPECT_EQ(s.accessibleValue, QString::fromUtf8(c.accessible));
        EXPECT_EQ(s.help, QString::fromUtf8(c.help));
        EXPECT_EQ(s.messageKind, c.kind);
        EXPECT_EQ(s.message, QString::fromUtf8(c.message));
    }
}
