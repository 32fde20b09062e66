// Reading the player's replies (devices, playback snapshot, queue), the device symbols, the
// playlist of a context, and the play command's body.

#include "SpotifyTestSupport.h"

#include "spotify/SpotifyPlayRequest.h"
#include "spotify/SpotifyPlayback.h"

using namespace tw;
using namespace tw::test;

namespace {

// Decodes device lists, playback snapshots and queues, and checks which parts may fail alone.
// Devices, queue entries and the playing item sit in a wrapper whose value is empty when that part
// can't be read, so its place is kept and lossyValues can pick out the readable ones; a broken
// field elsewhere fails the whole reply. The remaining tests build their values directly and check
// a device's symbol by type, the playlist id taken from a context's uri, and the JSON body and
// equality of play requests.
TEST(SpotifyPlayerDecoding, DeviceListKeepsTheDevicesThatRead)
{
    const auto list = decoded<SpotifyDeviceList>(spotifyData("devices.json"));
    ASSERT_TRUE(list);
    // The device that can't be read still takes up a place, so the list has three elements where
    // lossyValues below returns two.
    ASSERT_EQ(list->devices.size(), 3);
    EXPECT_EQ(list->devices[0].value, (SpotifyDevice{QStringLiteral("5fbb3ba6aa454b5534c4ba43a8c7e8e45a63ad0e"),
                                                     "Living Room", "AVR", false, false, 40}));
    EXPECT_FALSE(list->devices[1].value) << "a device without \"is_active\" does not read";
    // A device with a null id and a type outside the table.
    const auto &kitchen = list->devices[2].value;
    ASSERT_TRUE(kitchen);
    EXPECT_EQ(kitchen->deviceID, std::nullopt);
    // Without an id the name serves as the identity.
    EXPECT_EQ(kitchen->identity(), QStringLiteral("Kitchen Speaker"));
    EXPECT_EQ(kitchen->volumePercent, std::nullopt);
    EXPECT_EQ(kitchen->isRestricted, true);
    EXPECT_EQ(kitchen->symbolName(), QStringLiteral("speaker.wave.2"));
    EXPECT_EQ(identities(lossyValues(list->devices)), QStringList({"5fbb3ba6aa454b5534c4ba43a8c7e8e45a63ad0e", "Kitchen Speaker"}));

    // The leniency is for the elements; the list itself must be there and be an array.
    for (const char *json : {R"({})", R"({"devices": null})", R"({"devices": {}})"})
        EXPECT_FALSE(decoded<SpotifyDeviceList>(json)) << json;
    // The last element shows the least a device needs: name, type and is_active. Its id,
    // restriction and volume may be missing.
    const auto withJunk = decoded<SpotifyDeviceList>(R"({"devices": [null, 5, "x", {"name": "N", "type": "TV", "is_active": true}]})");
    ASSERT_TRUE(withJunk);
    EXPECT_EQ(lossyValues(withJunk->devices).size(), 1);
}

TEST(SpotifyPlayerDecoding, DeviceSymbolByLowerCasedType)
{
    // The type is lower-cased but not trimmed: "sTb" finds its symbol, while "Speaker " with a
    // trailing space falls back to speaker.wave.2, as do unknown and empty types.
    const std::pair<const char *, const char *> rows[] = {
        {"Computer", "laptopcomputer"}, {"Smartphone", "iphone"}, {"Tablet", "ipad"},
        {"TV", "tv"}, {"AVR", "hifireceiver"}, {"avr", "hifireceiver"}, {"sTb", "hifireceiver"},
        {"AudioDongle", "hifireceiver"}, {"Speaker", "hifispeaker"}, {"CastAudio", "speaker.wave.2"},
        {" tv", "speaker.wave.2"}, {"Speaker ", "speaker.wave.2"}, {"", "speaker.wave.2"},
    };
    for (const auto &[type, symbol] : rows) {
        const SpotifyDevice device{std::nullopt, "N", QString::fromUtf8(type), false, std::nullopt, std::nullopt};
        EXPECT_EQ(device.symbolName(), QString::fromUtf8(symbol)) << '"' << type << '"';
    }
}

TEST(SpotifyPlayerDecoding, StoredSnapshots)
{
    const auto state = decoded<SpotifyPlaybackState>(spotifyData("playback_state.json"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->progressMS, 61234);
    EXPECT_EQ(state->isPlaying, true);
    ASSERT_TRUE(state->device);
    EXPECT_EQ(state->device->name, QStringLiteral("Living Room"));
    EXPECT_EQ(state->context, (SpotifyPlaybackContext{"playlist", "spotify:playlist:37i9dQZF1DXcBWIGoYBM5M"}));
    EXPECT_EQ(state->context->playlistID(), QStringLiteral("37i9dQZF1DXcBWIGoYBM5M"));
    // Two questions in one: whether an item was sent, and whether it could be read.
    ASSERT_TRUE(state->item && state->item->value);
    EXPECT_EQ(state->item->value->name, QStringLiteral("The Funeral"));
    ASSERT_TRUE(state->actions && state->actions->disallows);
    // Seeking can stand directly under actions or under its disallows. This reply has the second
    // form, which must not leak into the first.
    EXPECT_EQ(state->actions->seeking, std::nullopt);
    EXPECT_EQ(state->actions->disallows->seeking, true);

    // An advert: no item, no context.
    const auto advert = decoded<SpotifyPlaybackState>(spotifyData("playback_state_no_item.json"));
    ASSERT_TRUE(advert);
    // The wrapper itself is absent, which differs from a wrapper around an item that could not be
    // read.
    EXPECT_FALSE(advert->item);
    EXPECT_FALSE(advert->context);
    ASSERT_TRUE(advert->actions && advert->actions->disallows);
    // The disallows object is there but does not mention seeking; that stays unknown and does not
    // become false.
    EXPECT_EQ(advert->actions->disallows->seeking, std::nullopt);
}

// One snapshot body with either the words of its failure or what it should hold. The defaults
// describe a snapshot with no item and no word on seeking, so failing rows can stop after the
// error.
struct SnapshotCase {
    const char *name;
    const char *json;
    const char *error; // null: it reads
    // What a snapshot that reads holds.
    enum class Item { absent, empty, track } item = Item::absent;
    // Absent means the key was not sent, which is distinct from a false that was.
    std::optional<bool> seeking = std::nullopt;
    std::optional<bool> disallowsSeeking = std::nullopt;
};

class SnapshotDecoding : public testing::TestWithParam<SnapshotCase> {};

TEST_P(SnapshotDecoding, ItemIsLossyEverythingElseStrict)
{
    const SnapshotCase &row = GetParam();
    QString error;
    const auto state = decoded<SpotifyPlaybackState>(row.json, &error);
    // A failing row ends here, since there is no state to look into.
    if (row.error) {
        EXPECT_FALSE(state);
        EXPECT_TRUE(error.contains(QString::fromUtf8(row.error))) << error.toStdString();
        return;
    }
    ASSERT_TRUE(state) << error.toStdString();
    using Item = SnapshotCase::Item;
    // Together with the next check this separates three outcomes: absent gives false and false,
    // empty gives true and false, track gives true and true.
    EXPECT_EQ(state->item.has_value(), row.item != Item::absent);
    EXPECT_EQ(state->item && state->item->value.has_value(), row.item == Item::track);
    // A missing parent object and a missing key both come out as absent here and in the next
    // check.
    EXPECT_EQ(state->actions ? state->actions->seeking : std::nullopt, row.seeking);
    EXPECT_EQ(state->actions && state->actions->disallows ? state->actions->disallows->seeking : std::nullopt,
              row.disallowsSeeking);
}

using Item = SnapshotCase::Item;
// An item that is 5 or lacks a uri leaves an empty wrapper, but a device without is_active fails
// the whole snapshot, although in a device list it would cost just its own entry. In the last row
// the device lacks its type and is_playing is a number; the device is reported although it comes
// second in the JSON, so the order is that of the decoder and not of the text.
INSTANTIATE_TEST_SUITE_P(
    Rows, SnapshotDecoding,
    testing::Values(
        SnapshotCase{"emptyObject", "{}", nullptr},
        SnapshotCase{"nullItem", R"({"item": null})", nullptr, Item::absent},
        SnapshotCase{"itemWithoutUri", R"({"item": {"name": "N"}})", nullptr, Item::empty},
        SnapshotCase{"itemIsNumber", R"({"item": 5})", nullptr, Item::empty},
        SnapshotCase{"item", R"({"item": {"name": "N", "uri": "u"}})", nullptr, Item::track},
        SnapshotCase{"disallowsOtherKeys", R"({"actions": {"disallows": {"pausing": true}}})", nullptr, Item::absent, std::nullopt, std::nullopt},
        SnapshotCase{"disallowsSeeking", R"({"actions": {"disallows": {"seeking": true}}})", nullptr, Item::absent, std::nullopt, true},
        SnapshotCase{"actionsSeeking", R"({"actions": {"seeking": true}})", nullptr, Item::absent, true, std::nullopt},
        SnapshotCase{"actionsSeekingText", R"({"actions": {"seeking": "yes"}})", "'actions.seeking' is not true or false"},
        SnapshotCase{"deviceWithoutIsActive", R"({"device": {"name": "N", "type": "TV"}})", "'device.is_active' is missing"},
        SnapshotCase{"contextWithoutUri", R"({"context": {"type": "album"}})", "'context.uri' is missing"},
        SnapshotCase{"progressAsText", R"({"progress_ms": "5"})", "'progress_ms' is not a number"},
        SnapshotCase{"progressFraction", R"({"progress_ms": 5.5})", "'progress_ms' is not a whole number"},
        // The first broken key in reading order is the one reported.
        SnapshotCase{"firstFailureReported", R"({"is_playing": 1, "device": {"name": "N"}})", "'device.type' is missing"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SpotifyPlayerDecoding, PlaylistOfAContext)
{
    // Empty parts between colons are ignored, so a doubled or trailing colon still gives "abc".
    // After that "playlist" must come second and the id third: the form with "user" has neither
    // there and gives none, as does a uri that ends before the id. Letter case counts in both the
    // type and the uri, and the type must be "playlist" even if the uri already says so.
    const struct {
        const char *type;
        const char *uri;
        const char *playlistID; // null: none
    } rows[] = {
        {"playlist", "spotify:playlist:abc", "abc"},
        {"playlist", "spotify:playlist:abc:", "abc"},
        {"playlist", "spotify::playlist:abc", "abc"},
        {"playlist", "spotify:user:u:playlist:abc", nullptr},
        {"playlist", "Spotify:playlist:abc", nullptr},
        {"playlist", "spotify:playlist", nullptr},
        {"album", "spotify:playlist:abc", nullptr},
        {"Playlist", "spotify:playlist:abc", nullptr},
    };
    for (const auto &row : rows) {
        const SpotifyPlaybackContext context{row.type, row.uri};
        EXPECT_EQ(context.playlistID(), row.playlistID ? std::optional<QString>(row.playlistID) : std::nullopt)
            << row.type << ' ' << row.uri;
    }
}

TEST(SpotifyPlayerDecoding, QueueEntriesAreLossy)
{
    const auto stored = decoded<SpotifyQueue>(spotifyData("queue.json"));
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->currentlyPlaying && stored->currentlyPlaying->value);
    EXPECT_EQ(stored->currentlyPlaying->value->name, QStringLiteral("The Funeral"));
    // The episode that can't be read stays as an empty second element, so positions in the queue
    // match the reply.
    ASSERT_EQ(stored->queue.size(), 3);
    EXPECT_FALSE(stored->queue[1].value) << "an episode without a uri does not read";
    EXPECT_EQ(identities(lossyValues(stored->queue)), QStringList({"11dFghVXANMlKmJXsNCbNl", "4rzfv0JLZfVhOhbSQ8o5jZ"}));

    const auto empty = decoded<SpotifyQueue>(R"({"currently_playing": null, "queue": []})");
    ASSERT_TRUE(empty);
    // Null means that nothing is playing, and no wrapper is made.
    EXPECT_FALSE(empty->currentlyPlaying);
    EXPECT_TRUE(empty->queue.isEmpty());

    // A bare number is handled like a broken object: its slot remains and its value is empty.
    const auto withNumber = decoded<SpotifyQueue>(R"({"queue": [{"name": "A", "uri": "a"}, 5, {"name": "B", "uri": "b"}]})");
    ASSERT_TRUE(withNumber);
    ASSERT_EQ(withNumber->queue.size(), 3);
    EXPECT_FALSE(withNumber->queue[1].value);
    EXPECT_EQ(lossyValues(withNumber->queue).size(), 2);

    const auto badCurrent = decoded<SpotifyQueue>(R"({"currently_playing": {"name": "A"}, "queue": []})");
    ASSERT_TRUE(badCurrent);
    // Something was sent but can't be read for lack of a uri, so the wrapper exists with no value,
    // and the reply as a whole still succeeds.
    ASSERT_TRUE(badCurrent->currentlyPlaying);
    EXPECT_FALSE(badCurrent->currentlyPlaying->value);

    QString error;
    // The queue key is required; a readable current item does not make up for it.
    EXPECT_FALSE(decoded<SpotifyQueue>(R"({"currently_playing": {"name": "A", "uri": "a"}})", &error));
    EXPECT_TRUE(error.contains("'queue' is missing")) << error.toStdString();
}

TEST(SpotifyPlayerDecoding, PlayRequestBody)
{
    // Compact output allows an exact comparison of bytes. QJsonObject keeps its keys sorted, which
    // is why "offset" follows "context_uri" but precedes "uris" in the expected texts.
    const auto body = [](const SpotifyPlayRequest &request) {
        return QJsonDocument(request.body()).toJson(QJsonDocument::Compact);
    };
    EXPECT_EQ(body(SpotifyPlayRequest::context("spotify:album:x", 3)),
              QByteArray(R"({"context_uri":"spotify:album:x","offset":{"position":3}})"));
    // Without a position the offset key is left out entirely.
    EXPECT_EQ(body(SpotifyPlayRequest::context("spotify:album:x")), QByteArray(R"({"context_uri":"spotify:album:x"})"));
    EXPECT_EQ(body(SpotifyPlayRequest::tracks({"a", "b"})), QByteArray(R"({"uris":["a","b"]})"));
    // Position 0 is written out, so it must not be treated as no position. An empty list of tracks
    // is sent as an empty array.
    EXPECT_EQ(body(SpotifyPlayRequest::tracks({}, 0)), QByteArray(R"({"offset":{"position":0},"uris":[]})"));
    // Sent unchanged, not limited to the list.
    EXPECT_EQ(body(SpotifyPlayRequest::tracks({"a"}, -2)), QByteArray(R"({"offset":{"position":-2},"uris":["a"]})"));

    EXPECT_EQ(SpotifyPlayRequest::tracks({"a", "b"}, 1), SpotifyPlayRequest::tracks({"a", "b"}, 1));
    // The order of the tracks is part of a request's identity.
    EXPECT_NE(SpotifyPlayRequest::tracks({"a", "b"}), SpotifyPlayRequest::tracks({"b", "a"}));
    // No position and position 0 are different requests, in line with their different bodies.
    EXPECT_NE(SpotifyPlayRequest::tracks({"a"}), SpotifyPlayRequest::tracks({"a"}, 0));
    // The same text as a context and as a track must not compare equal.
    EXPECT_NE(SpotifyPlayRequest::context("a"), SpotifyPlayRequest::tracks({"a"}));
}

} // namespace
