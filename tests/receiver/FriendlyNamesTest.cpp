// Display names of inputs and sound programs, and the favourite tables.
#include "receiver/FavouriteInput.h"
#include "receiver/FriendlyNames.h"
#include "tests/receiver/ModelPrinters.h"

#include <gtest/gtest.h>

using namespace tw;
using Entry = FriendlyNames::Entry;

namespace {

NameText inputTexts(QList<IDText> inputs)
{
    NameText names;
    // Only the input list is filled. The sound program list keeps its default, so these texts say
    // nothing about programs.
    names.inputList = std::move(inputs);
    return names;
}

TEST(FriendlyNames, Prettify)
{
    // The results fit a split at the first digit: the words before it are spelled out and the rest
    // is kept as it is, so "hdmi1_extra" gives "HDMI 1_extra" and "2ch_stereo" stays whole. Empty
    // parts between underscores vanish. Abbreviations are recognised in lower case only, hence
    // "Hdmi 1" for "HDMI1". The superscript two counts as a digit.
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"hdmi1", "HDMI 1"},
        {"net_radio", "Net Radio"},
        {"usb", "USB"},
        {"av_2", "Av 2"},
        {"optical1", "Optical 1"},
        {"HDMI1", "Hdmi 1"},
        {"tv", "TV"},
        {"__a__b__", "A B"},
        {"hdmi1_extra", "HDMI 1_extra"},
        {"2ch_stereo", "2ch_stereo"},
        {"audio\u00B2x", "Audio \u00B2x"},
    };
    for (const auto &[id, expected] : cases)
        EXPECT_EQ(FriendlyNames::prettify(QString::fromUtf8(id)), QString::fromUtf8(expected)) << id;
}

TEST(FriendlyNames, NormalizedNameKeepsWordBoundaries)
{
    // Letters are lowered, and a run of blanks or punctuation becomes one space, or nothing at
    // either end. The hyphen in "PS-5" therefore leaves "ps 5", not "ps5". Accented letters are
    // kept.
    const std::pair<const char *, const char *> cases[] = {
        {"Apple TV", "apple tv"},      {"PlayStation 5", "playstation 5"},
        {"PS-5", "ps 5"},              {"  Spotify!! ", "spotify"},
        {"Caf\u00E9  Bar", "caf\u00E9 bar"}, {"", ""},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(normalizedName(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

struct InputsCase {
    const char *name;
    QStringList ids;
    std::optional<NameText> texts;
    // In the order of the ids, whichever entry claimed its name first.
    QList<Entry> expected;
};

TEST(FriendlyNames, Inputs)
{
    // Favourites claim their names before the others, so hdmi3 called "Spotify" gets a suffix
    // although spotify comes after it. Among the rest the earlier input keeps the name. The suffix
    // is the prettified id, and names clash regardless of case: "game" after "Game" becomes "game
    // (Av 2)" in its own spelling. Without texts an ordinary id is shown raw and not prettified.
    const InputsCase cases[] = {
        {"clash yields to the earlier name",
         {"spotify", "hdmi1", "hdmi2"},
         inputTexts({{"spotify", "Spotify"}, {"hdmi1", "Living"}, {"hdmi2", "Living"}}),
         {{"spotify", "Spotify"}, {"hdmi1", "Living"}, {"hdmi2", "Living (HDMI 2)"}}},
        {"a favourite found later still wins",
         {"hdmi3", "spotify"},
         inputTexts({{"hdmi3", "Spotify"}}),
         {{"hdmi3", "Spotify (HDMI 3)"}, {"spotify", "Spotify"}}},
        {"favourite by text takes its spelling",
         {"hdmi2"},
         inputTexts({{"hdmi2", "apple tv"}}),
         {{"hdmi2", "Apple TV"}}},
        {"ids win over texts",
         {"tv", "hdmi1"},
         inputTexts({{"hdmi1", "TV"}}),
         {{"tv", "TV"}, {"hdmi1", "TV (HDMI 1)"}}},
        {"without texts raw ids, favourites spelled",
         {"hdmi1", "spotify", "tuner", "net_radio"},
         std::nullopt,
         {{"hdmi1", "hdmi1"}, {"spotify", "Spotify"}, {"tuner", "Tuner"}, {"net_radio", "net_radio"}}},
        {"two non-favourites with one name",
         {"av1", "av2", "av3"},
         inputTexts({{"av1", "Game"}, {"av2", "game"}, {"av3", "GAME"}}),
         {{"av1", "Game"}, {"av2", "game (Av 2)"}, {"av3", "GAME (Av 3)"}}},
        {"empty", {}, std::nullopt, {}},
    };
    for (const InputsCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FriendlyNames::inputs(c.ids, c.texts), c.expected);
    }
}

TEST(FriendlyNames, FixedEntriesKeepTheirNamesEvenWhenTheyClash)
{
    // Both spotify (by id) and hdmi1 (by its text, for AirPlay) are favourites.
    const auto entries = FriendlyNames::inputs(
        {"spotify", "hdmi1", "airplay"},
        inputTexts({{"hdmi1", "Spotify"}, {"airplay", "AirPlay"}}));
    EXPECT_EQ(entries, (QList<Entry>{{"spotify", "Spotify"}, {"hdmi1", "Spotify (HDMI 1)"},
                                     {"airplay", "AirPlay"}}));
    // Two inputs that are both favourites (Apple TV by text, TV by id) and share a name keep it.
    const auto fixed = FriendlyNames::inputs(
        {"hdmi4", "tv"}, inputTexts({{"hdmi4", "apple tv"}, {"tv", "Apple TV"}}));
    // Neither gets a suffix, and tv shows its text instead of the label "TV". Names are thus not
    // guaranteed to be unique, and only the id tells two entries apart.
    EXPECT_EQ(fixed, (QList<Entry>{{"hdmi4", "Apple TV"}, {"tv", "Apple TV"}}));
}

TEST(FriendlyNames, SoundPrograms)
{
    NameText texts;
    texts.soundProgramList = QList<IDText>{{"hall_a", "Hall"}, {"hall_b", "Hall"}, {"cellar_club", "Cellar"}};
    // "straight" has no text here and still gets its favourite spelling. The second "Hall" is told
    // apart by its prettified id, "Hall B".
    EXPECT_EQ(FriendlyNames::soundPrograms({"straight", "hall_a", "hall_b", "cellar_club"}, texts),
              (QList<Entry>{{"straight", "Straight"}, {"hall_a", "Hall"}, {"hall_b", "Hall (Hall B)"},
                            {"cellar_club", "Cellar"}}));
    EXPECT_EQ(FriendlyNames::soundPrograms({"straight", "sci-fi"}, std::nullopt),
              (QList<Entry>{{"straight", "Straight"}, {"sci-fi", "Sci-Fi"}}));
    // A program whose text names a favourite yields to the favourite itself.
    NameText clash;
    clash.soundProgramList = QList<IDText>{{"my_mode", "straight"}};
    // The text "straight" is first respelled as the favourite's "Straight" and then given the
    // suffix, so even the entry that yields shows the favourite's spelling.
    EXPECT_EQ(FriendlyNames::soundPrograms({"my_mode", "straight"}, clash),
              (QList<Entry>{{"my_mode", "Straight (My Mode)"}, {"straight", "Straight"}}));
}

TEST(FavouriteInput, MatchingInput)
{
    const auto &table = FavouriteInput::builtIn();
    // Stops the test on a wrong size, so the access to table[0] further down stays in range.
    ASSERT_EQ(table.size(), 7);
    const auto favourite = [&](const char *label) {
        for (const FavouriteInput &f : table)
            if (f.label == QLatin1String(label))
                return f;
        // An unknown label gives a default entry, so a renamed favourite shows up as a failed
        // comparison.
        return FavouriteInput{};
    };
    EXPECT_EQ(favourite("PS5").matchingInput({"hdmi1", "hdmi2"}, inputTexts({{"hdmi2", "PLAYSTATION 5"}})),
              "hdmi2");
    // "PS-5" is not taken for "PS5": its normalized form "ps 5" keeps the word boundary.
    EXPECT_EQ(favourite("PS5").matchingInput({"hdmi1"}, inputTexts({{"hdmi1", "PS-5"}})), std::nullopt);
    // A matching id beats a matching text, even when the input with the text comes first in the
    // list.
    EXPECT_EQ(favourite("TV").matchingInput({"hdmi1", "tv"}, inputTexts({{"hdmi1", "TV"}})), "tv");
    // The spelling without a space is accepted for this favourite as well.
    EXPECT_EQ(favourite("Apple TV").matchingInput({"hdmi1", "hdmi2"},
                                                  inputTexts({{"hdmi1", "x"}, {"hdmi2", "AppleTV"}})),
              "hdmi2");
    // Ids are compared with regard to case, and without texts there is nothing else to match.
    EXPECT_EQ(favourite("Spotify").matchingInput({"Spotify"}, std::nullopt), std::nullopt);
    // Texts that carry no input list are handled like no texts at all.
    EXPECT_EQ(favourite("Tuner").matchingInput({"hdmi1"}, NameText{}), std::nullopt);
    EXPECT_EQ(table[0].symbol, "waveform.circle.fill");
    EXPECT_EQ(FavouriteSoundProgram::builtIn().size(), 4);
    // The position is checked along with the contents, so reordering the table fails here. The
    // label comes first, then the id.
    EXPECT_EQ(FavouriteSoundProgram::builtIn()[3], (FavouriteSoundProgram{"Sci-Fi", "sci-fi"}));
}

} // namespace
