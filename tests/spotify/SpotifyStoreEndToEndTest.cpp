// The Spotify store over the real web service against the loopback stand-in of Spotify's
// servers, beside the fake receiver on loopback: Spotify lists the receiver only while it is on
// its Spotify input, so a play wakes it, finds it and plays there; a choice of device transfers;
// a receiver that never shows up gets the hand-off; a seek is sent and read back.

#include "SpotifyRig.h"

#include "spotify/SpotifyHandoff.h"
#include "spotify/SpotifyStore.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/fakes/SpotifyDevicesBesideReceiver.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

QStringList dryRunLines;

void collectDryRun(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QLatin1String("Dry run:")))
        dryRunLines.append(message);
}

QString mainInput(const FakeReceiver &receiver)
{
    return receiver.state(QStringLiteral("main_getStatus")).value(QStringLiteral("input")).toString();
}

// The store's wait after switching the receiver to Spotify: it ends once the fake receiver
// has taken the input command (which the store sends without waiting for it).
QCoro::Task<void> untilOnSpotify(const FakeReceiver *receiver)
{
    for (int i = 0; i < 500 && mainInput(*receiver) != QLatin1String("spotify"); ++i)
        co_await sleepFor(Duration(10));
}

QJsonObject jsonOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

const QByteArray kPhonePlays = R"({"device":{"id":"phone-1","name":"Phone","type":"Smartphone","is_active":true},
    "is_playing":true,"progress_ms":1000,"context":null,
    "item":{"id":"tr9","name":"Night Walk","uri":"spotify:track:tr9","duration_ms":200000}})";

} // namespace

TEST(SpotifyStoreEndToEnd, PlayingOnTheReceiverThroughTheWebAPI)
{
    FakeReceiver receiver(fixturesFolder());
    ASSERT_TRUE(receiver.listen());
    SpotifyRig web;
    web.signInWith(std::chrono::hours(1));
    const QJsonArray phone{QJsonObject{{QStringLiteral("id"), QStringLiteral("phone-1")},
                                       {QStringLiteral("name"), QStringLiteral("Phone")},
                                       {QStringLiteral("type"), QStringLiteral("Smartphone")},
                                       {QStringLiteral("is_active"), true}}};
    web.spotify.setResource(QStringLiteral("/v1/me/player/devices"), devicesBesideReceiver(receiver, phone));
    web.spotify.setResource(QStringLiteral("/v1/me/player"), kPhonePlays);

    LaunchOptions launch = testLaunch();
    launch.dryRunOpen = true;
    StoreRig storeRig(launch);
    storeRig.settings.settings.setHost(receiver.host());
    ReceiverStore &store = storeRig.make();
    await(store.connect(store.now()));
    ASSERT_EQ(store.networkName(), QStringLiteral("Den"));
    ASSERT_EQ(mainInput(receiver), QStringLiteral("hdmi1"));

    QList<double> sleeps;
    SpotifyStore spotify(store, web.service(), [&](double seconds, CancelToken) {
        sleeps.append(seconds);
        return untilOnSpotify(&receiver);
    });
    ASSERT_TRUE(spotify.isSignedIn());

    // Opening the browser loads the first playlists page once, the devices and what plays each time.
    for (int round = 1; round <= 2; ++round) {
        test::seed(spotify).setNowPlayingSaved(std::nullopt);
        spotify.openBrowser();
        ASSERT_TRUE(waitUntil([&] { return spotify.nowPlayingSaved().has_value(); }));
        EXPECT_EQ(web.spotify.requestsTo(QStringLiteral("/v1/me/playlists")).size(), 1);
        EXPECT_EQ(web.spotify.requestsTo(QStringLiteral("/v1/me/player/devices")).size(), round);
        EXPECT_EQ(web.spotify.requestsTo(QStringLiteral("/v1/me/player")).size(), round);
    }
    ASSERT_FALSE(spotify.playlists().isEmpty());
    EXPECT_EQ(spotify.nowPlaying()->name, QStringLiteral("Night Walk"));
    EXPECT_FALSE(spotify.receiverDevice()); // not on Spotify yet, so not listed

    // A play from the first playlist wakes the receiver's Spotify input, finds it, plays there.
    const SpotifyPlaylist playlist = spotify.playlists().first();
    spotify.openSection(SpotifyStore::Section::of(playlist));
    ASSERT_TRUE(waitUntil([&] { return spotify.trackList() && !spotify.trackList()->loading; }));
    await(spotify.playTrackList(std::nullopt));
    EXPECT_FALSE(spotify.message());
    EXPECT_EQ(sleeps, QList<double>{2.5});
    EXPECT_EQ(commandLog(receiver, false), QStringList{QStringLiteral("main/setInput?input=spotify")});
    const QList<HttpRequestRecord> plays = web.spotify.requestsTo(QStringLiteral("/v1/me/player/play"));
    ASSERT_EQ(plays.size(), 1);
    EXPECT_EQ(plays[0].method, QByteArray("PUT"));
    EXPECT_EQ(plays[0].queryValue(QStringLiteral("device_id")), QString::fromLatin1(kStandInReceiverDeviceID));
    EXPECT_EQ(jsonOf(plays[0].body), (QJsonObject{{QStringLiteral("context_uri"), playlist.uri}}));
    EXPECT_FALSE(spotify.busy());

    // Choosing the receiver while the phone plays moves the playback there and starts it.
    ASSERT_TRUE(spotify.receiverDevice());
    web.spotify.clearRequests();
    await(spotify.chooseDevice(*spotify.receiverDevice()));
    EXPECT_FALSE(spotify.chosenDeviceID());
    QList<HttpRequestRecord> transfers;
    for (const HttpRequestRecord &request : web.spotify.requestsTo(QStringLiteral("/v1/me/player")))
        if (request.method == "PUT")
            transfers.append(request);
    ASSERT_EQ(transfers.size(), 1);
    EXPECT_EQ(jsonOf(transfers[0].body),
              (QJsonObject{{QStringLiteral("device_ids"), QJsonArray{QString::fromLatin1(kStandInReceiverDeviceID)}},
                           {QStringLiteral("play"), true}}));
    EXPECT_EQ(web.spotify.requestsTo(QStringLiteral("/v1/me/player/devices")).size(), 1); // reloaded after

    // A receiver that never shows up: one wake, then the hand-off, told with its name twice.
    web.spotify.setResource(QStringLiteral("/v1/me/player/devices"), [phone] {
        return QJsonDocument(QJsonObject{{QStringLiteral("devices"), phone}}).toJson(QJsonDocument::Compact);
    });
    store.setInput(QStringLiteral("hdmi1"));
    ASSERT_TRUE(waitUntil([&] { return mainInput(receiver) == QLatin1String("hdmi1"); }));
    web.spotify.clearRequests();
    dryRunLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectDryRun);
    await(spotify.play(SpotifyPlayRequest::context(playlist.uri)));
    qInstallMessageHandler(previous);
    EXPECT_EQ(spotify.message(),
              QStringLiteral("Den isn't in Spotify's device list. Choose Den in Spotify, then try again."));
    EXPECT_EQ(sleeps, (QList<double>{2.5, 2.5}));
    EXPECT_TRUE(web.spotify.requestsTo(QStringLiteral("/v1/me/player/play")).isEmpty());
    EXPECT_TRUE(store.spotifyHandoff().lastOpened());
    ASSERT_EQ(dryRunLines.size(), 1);
    EXPECT_TRUE(dryRunLines[0].startsWith(QLatin1String("Dry run: would open"))) << dryRunLines[0].toStdString();
    EXPECT_FALSE(spotify.busy());
}

TEST(SpotifyStoreEndToEnd, ASeekIsPreviewedSentAndConfirmed)
{
    FakeReceiver receiver(fixturesFolder());
    QJsonObject status = receiver.state(QStringLiteral("main_getStatus"));
    status.insert(QStringLiteral("power"), QStringLiteral("on"));
    status.insert(QStringLiteral("input"), QStringLiteral("spotify"));
    receiver.setState(QStringLiteral("main_getStatus"), status);
    ASSERT_TRUE(receiver.listen());
    SpotifyRig web;
    web.signInWith(std::chrono::hours(1));
    // A paused player on the receiver that reports the position of the last seek it was sent.
    const FakeSpotify *standIn = &web.spotify;
    web.spotify.setResource(QStringLiteral("/v1/me/player"), [standIn] {
        const QList<HttpRequestRecord> seeks = standIn->requestsTo(QStringLiteral("/v1/me/player/seek"));
        const qint64 progress =
            seeks.isEmpty() ? 1000 : seeks.last().queryValue(QStringLiteral("position_ms")).toLongLong();
        const QJsonObject player{
            {QStringLiteral("device"), QJsonObject{{QStringLiteral("id"), QString::fromLatin1(kStandInReceiverDeviceID)},
                                                   {QStringLiteral("name"), QStringLiteral("Den")},
                                                   {QStringLiteral("type"), QStringLiteral("AVR")},
                                                   {QStringLiteral("is_active"), true}}},
            {QStringLiteral("is_playing"), false},
            {QStringLiteral("progress_ms"), progress},
            {QStringLiteral("item"), QJsonObject{{QStringLiteral("id"), QStringLiteral("t1")},
                                                 {QStringLiteral("name"), QStringLiteral("So What")},
                                                 {QStringLiteral("uri"), QStringLiteral("spotify:track:t1")},
                                                 {QStringLiteral("duration_ms"), 200000}}}};
        return QJsonDocument(player).toJson(QJsonDocument::Compact);
    });

    StoreRig storeRig;
    storeRig.settings.settings.setHost(receiver.host());
    ReceiverStore &store = storeRig.make();
    await(store.connect(store.now()));
    QList<double> sleeps;
    SpotifyStore spotify(store, web.service(), [&](double seconds, CancelToken) {
        sleeps.append(seconds);
        return untilOnSpotify(&receiver);
    });

    await(spotify.refreshPlayback());
    ASSERT_TRUE(spotify.playback());
    EXPECT_EQ(spotify.playlistStatus(), QStringLiteral("No playlist context"));
    EXPECT_EQ(spotify.upNext(), QStringLiteral("Blue in Green"));
    EXPECT_FALSE(spotify.seekUnavailableReason());
    EXPECT_EQ(spotify.positionMS(store.now()), 1000);

    spotify.previewSeek(150000.7);
    EXPECT_EQ(spotify.positionMS(store.now()), 150000.7);
    await(spotify.commitSeek());

    const QList<HttpRequestRecord> seeks = web.spotify.requestsTo(QStringLiteral("/v1/me/player/seek"));
    ASSERT_EQ(seeks.size(), 1);
    EXPECT_EQ(seeks[0].method, QByteArray("PUT"));
    EXPECT_EQ(seeks[0].queryValue(QStringLiteral("position_ms")), QStringLiteral("150000"));
    EXPECT_EQ(seeks[0].queryValue(QStringLiteral("device_id")), QString::fromLatin1(kStandInReceiverDeviceID));
    EXPECT_FALSE(spotify.seekMessage());
    EXPECT_FALSE(spotify.seeking());
    EXPECT_TRUE(sleeps.isEmpty()); // confirmed by the first read back
    EXPECT_EQ(spotify.playback()->progressMS, 150000);
    EXPECT_EQ(spotify.positionMS(store.now()), 150000);
}
