// What the now-playing panel shows for the selected zone over the fixture receiver: header
// texts, symbol, the controls' mode and the key of the Spotify polling task.
#include "FaceplateTestSupport.h"

#include "macaudio/MacAudioForwarder.h"
#include "store/MockReceiver.h"
#include "ui/NowPlaying/NowPlayingModel.h"

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;

namespace {
// Rows fill this by position, so a field added or moved here shifts each braced list below. The C
// strings are read as UTF-8, which lets a row hold characters outside ASCII, such as the dash
// expected for a missing input name.
struct Expect {
    const char *label, *title, *subtitle, *inputName, *symbol;
    NowPlayingMode mode;
    bool transportEnabled;
    // In the rows this reads as three parts joined by hyphens, the last two being the input and
    // whether the power is on: Spotify in standby gives "false-spotify-false". The first part
    // stays false here, where the model gets no Spotify store.
    const char *pollingKey;
};

// Uses EXPECT rather than ASSERT throughout, so one wrong text does not hide the other mismatches
// of the same row. The caller's SCOPED_TRACE tells which row failed.
void expectState(const NowPlayingState &s, const Expect &e)
{
    EXPECT_EQ(s.headerLabel, QString::fromUtf8(e.label));
    EXPECT_EQ(s.title, QString::fromUtf8(e.title));
    EXPECT_EQ(s.subtitle, QString::fromUtf8(e.subtitle));
    EXPECT_EQ(s.inputName, QString::fromUtf8(e.inputName));
    EXPECT_EQ(s.inputSymbol, QString::fromUtf8(e.symbol));
    EXPECT_EQ(s.mode, e.mode);
    EXPECT_EQ(s.transportEnabled, e.transportEnabled);
    EXPECT_EQ(s.pollingKey, QString::fromUtf8(e.pollingKey));
}
} // namespace

TEST(NowPlayingModel, HeaderModeAndPollingKeyFollowTheZone)
{
    struct Case {
        const char *name;
        const char *power, *input, *program;
        std::optional<QString> track, artist;
        const char *playback;
        Expect expect;
    };
    // An optional that holds an empty string, not an optional without a value. The title must then
    // fall back to the input's name, as in the second row: "Net Radio" above the artist.
    const std::optional<QString> empty = QString();
    const std::optional<QString> track = QStringLiteral("Midnight Drive");
    const std::optional<QString> artist = QStringLiteral("The Night Arcs");
    using M = NowPlayingMode;
    // The HDMI, standby and AirPlay rows carry a track and an artist on purpose: the expected
    // texts leave both out, so stale play info must not leak into the header.
    const Case cases[] = {
        {"network track", "on", "spotify", "straight", track, artist, "play",
         {"NOW PLAYING", "Midnight Drive", "The Night Arcs", "Spotify", "waveform.circle.fill", M::transport, true,
          "false-spotify-true"}},
        {"empty track, artist only", "on", "net_radio", "straight", empty, artist, "play",
         {"NOW PLAYING", "Net Radio", "The Night Arcs", "Net Radio", "music.note", M::transport, true,
          "false-net_radio-true"}},
        {"network input, nothing playing", "on", "net_radio", "straight", empty, empty, "stop",
         {"NOW PLAYING", "Net Radio", "Nothing playing", "Net Radio", "music.note", M::transport, true,
          "false-net_radio-true"}},
        {"Spotify awaits playback", "on", "spotify", "straight", empty, empty, "stop",
         {"NOW PLAYING", "Open Spotify and choose Den", "Nothing playing", "Spotify", "waveform.circle.fill",
          M::handoff, true, "false-spotify-true"}},
        {"HDMI input that is a favourite", "on", "hdmi1", "munich", track, artist, "play",
         {"NOW PLAYING", "TV", "Hall in Munich", "TV", "tv", M::transport, false, "false-hdmi1-true"}},
        {"HDMI input, unknown program", "on", "hdmi3", "odd_program", track, artist, "play",
         {"NOW PLAYING", "HDMI3", "odd_program", "HDMI3", "hifispeaker", M::transport, false, "false-hdmi3-true"}},
        {"standby", "standby", "spotify", "straight", track, artist, "play",
         {"STANDBY", "Den", "Power is off", "Spotify", "waveform.circle.fill", M::transport, false,
          "false-spotify-false"}},
        {"idle on AirPlay", "on", "airplay", "straight", track, artist, "play",
         {"AIRPLAY", "Not sending this computer's audio",
          "Other AirPlay devices can play here, or send this computer's audio.", "AirPlay", "airplayaudio",
          M::macAudio, true, "false-airplay-true"}},
    };
    // One rig serves all the rows and keeps its state between them, so each row sets the power,
    // input, program and play info it depends on.
    FaceplateRig rig;
    ReceiverStore &store = rig.store();
    auto mock = test::receiverBehindGate<MockReceiver>(store);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig.editStatus([&](ZoneStatus &z) {
            z.power = QString::fromLatin1(c.power);
            z.input = QString::fromLatin1(c.input);
            z.soundProgram = QString::fromLatin1(c.program);
        });
        // Works on a copy, so fields the row does not name keep the mock's current values. The
        // input is set here as well, to agree with the zone's.
        PlayInfo play = mock->playInfo;
        play.input = QString::fromLatin1(c.input);
        play.track = c.track;
        play.artist = c.artist;
        play.playback = QString::fromLatin1(c.playback);
        mock->playInfo = play;
        // The mock has to hold the new play info before this refresh, and the refresh has to
        // finish before the model is read; otherwise the row would be judged on the previous
        // track.
        test::await(store.refresh(YXCEvent::Refresh::playInfo()));
        const NowPlayingState s = nowPlayingState(store, nullptr);
        expectState(s, c.expect);
        // Playing follows the playback word alone, whatever the power: the standby row has "play",
        // so it still expects true and the label "Pause", though its transport is disabled.
        EXPECT_EQ(s.playing, QString::fromLatin1(c.playback) == QStringLiteral("play"));
        EXPECT_EQ(s.playLabel(), s.playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    }

    // A session that runs wins over a receiver waiting for Spotify, and never shows album art.
    store.macAudio().setState(MacAudioForwarder::State::preparing(QStringLiteral("Connecting to Den")));
    // The zone is still as the last row left it, on and set to AirPlay. What changes is the
    // subtitle, from the idle explanation to the session's progress.
    const NowPlayingState s = nowPlayingState(store, nullptr);
    EXPECT_EQ(s.mode, NowPlayingMode::macAudio);
    // The state was given its text without the ellipsis, so the ellipsis is added on the way to
    // the subtitle.
    EXPECT_EQ(s.subtitle, QStringLiteral("Connecting to Den…"));
    EXPECT_FALSE(s.showsAlbumArt);
}

TEST(NowPlayingModel, WithoutAStatusTheZoneReadsAsStandby)
{
    test::StoreRig rig;
    ReceiverStore &store = rig.make();
    const NowPlayingState s = nowPlayingState(store, nullptr);
    // With no input known the key's middle part is empty, which leaves two hyphens in a row, and
    // the symbol is the same one that the unnamed HDMI3 input gets.
    expectState(s, {"STANDBY", "Main", "Power is off", "—", "hifispeaker", NowPlayingMode::transport, false,
                    "false--false"});
    EXPECT_EQ(s.handoffHelp, QStringLiteral("Opens Spotify so you can choose this receiver as the device"));
}
