// The Spotify store's state: what a new store holds, the notification rule of every observed
// field in the part that owns it, the receiver's name and device test, the playlist line, the
// error rule and the sleep.

#include "SpotifyStoreRig.h"

#include "spotify/SpotifyError.h"
#include "spotify/SpotifyStoreAccount.h"
#include "spotify/SpotifyStoreBrowsing.h"
#include "spotify/SpotifyStoreDevices.h"
#include "spotify/SpotifyStorePlayback.h"
#include "tests/support/QtPrinters.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

// Name and URI both follow from the id: "p1" gives "List p1" and "spotify:playlist:p1". Only the
// total varies on its own, so two playlists can share an id and still differ as values.
// NotificationRule uses this with totals 3 and 4 for the same "p1".
SpotifyPlaylist playlist(const QString &id, std::optional<qint64> total)
{
    return SpotifyPlaylist{id, QStringLiteral("List ") + id, QStringLiteral("spotify:playlist:") + id,
                           std::nullopt, std::nullopt, std::nullopt, total};
}

} // namespace

// Runs the same checks signed out and signed in. Only the sign-in flag and the user name may
// differ between the two passes; the rest of the starting state is the same for both.
TEST(SpotifyStoreState, ANewStoreMirrorsTheServiceAndAsksNothing)
{
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        // A fresh rig for each pass, so the call and sleep lists checked at the end hold only what
        // this one store caused.
        SpotifyStoreRig rig(signedIn);
        const SpotifyStore &s = *rig.spotify;
        EXPECT_EQ(s.isSignedIn(), signedIn);
        // The explicit std::optional gives the conditional a type that std::nullopt can convert
        // to.
        EXPECT_EQ(s.userName(), signedIn ? std::optional(QStringLiteral("Mock Listener")) : std::nullopt);
        EXPECT_TRUE(s.section().isSearch());
        // This field starts with a text of its own, while the playlist status below starts absent.
        // An absent status is what PlaylistLine later expects to read as "Loading…".
        EXPECT_EQ(s.upNext(), QStringLiteral("Not available"));
        EXPECT_FALSE(s.playlistStatus());
        EXPECT_FALSE(s.playback());
        EXPECT_FALSE(s.trackList());
        // A time point has no absent state, so "never received" is a value of its own. It must
        // differ from a default TimePoint, because a row of NotificationRule writes that default
        // to a new part and expects a change signal.
        EXPECT_EQ(s.playbackReceivedAt(), SpotifyStore::kLongAgo);
        EXPECT_TRUE(s.playlists().isEmpty());
        EXPECT_TRUE(s.devices().isEmpty());
        EXPECT_EQ(s.results(), SpotifyStore::SearchResults{});
        EXPECT_EQ(s.receiverWakeDelay, 2.5);
        // Checked after the getters above have been read, so a request started by the constructor
        // or by one of those getters would fail here. The same goes for the sleeps on the next
        // line.
        EXPECT_TRUE(rig.service->calls.isEmpty());
        EXPECT_TRUE(rig.sleeps.isEmpty());
    }
}

// Each observed field notifies through its own signal exactly when a write changes it;
// `playback` and the in-place row removal notify on every write. The rule holds in the part
// that owns the field; the store gives every part's signal out as its own.
TEST(SpotifyStoreState, NotificationRule)
{
    using S = SpotifyStore;
    // The parts stand alone here, without a store around them, so a signal can only come from the
    // part that owns the field. The service starts signed in, but the account part knows nothing
    // of it until readFrom. That is why a first read changes both the sign-in and the name, and a
    // second one changes neither.
    struct Parts {
        MockSpotifyService service{true, [] { return std::nullopt; }};
        SpotifyStoreAccount account;
        SpotifyStoreBrowsing browsing;
        SpotifyStoreDevices devices;
        SpotifyStorePlayback playback;
        // The pointers lead into this object and are good only as long as it lives. A part left
        // out of this list would not be watched, so its signals would be neither expected nor
        // ruled out.
        QList<QObject *> all() { return {&account, &browsing, &devices, &playback}; }
    };
    // The table's lambdas capture this and the values below by reference, so they have to be
    // declared before the table and in the same scope.
    const SpotifyPlaylist own = playlist(QStringLiteral("p1"), 3);
    const SpotifyTrack track{QStringLiteral("t1"), QStringLiteral("One"), QStringLiteral("spotify:track:t1"),
                             1000, std::nullopt, std::nullopt};
    // Differs from empty results only in its paging offsets, so the rows using it show that the
    // comparison looks at those offsets as well.
    S::SearchResults withNext;
    withNext.next[SpotifySearchType::album] = 10;
    const SpotifyDevice phone{QStringLiteral("d1"), QStringLiteral("Phone"), QStringLiteral("Smartphone"),
                              true, std::nullopt, std::nullopt};

    struct Row {
        // An empty list means that the write must be silent. The names are compared with those
        // from the meta-object, so they carry no parentheses or arguments.
        QList<QByteArray> notified; // the signals a write emits, once each
        std::function<void(Parts &)> prepare; // before watching
        std::function<void(Parts &)> write;
    };
    // Most fields are written on a new part, once with the value it already holds or once with
    // another. For optional fields, absent and empty are different values: on a new part a
    // settings message of nullopt is silent while an empty QString notifies, and a preview of 0.0
    // notifies although it is zero. cancelSeekPreview raises the seek revision even with no
    // preview to drop; with one set, it also tells of the preview going.
    const QList<Row> rows{
        {{}, [](Parts &p) { p.account.readFrom(p.service); }, [](Parts &p) { p.account.readFrom(p.service); }},
        {{"isSignedInChanged", "userNameChanged"}, {}, [](Parts &p) { p.account.readFrom(p.service); }},
        {{"userNameChanged"}, [](Parts &p) { p.account.readFrom(p.service); },
         [](Parts &p) {
             // The service stays signed in and only loses the name, so the second read may tell of
             // the name alone.
             p.service.userNameWhileSignedIn = std::nullopt;
             p.account.readFrom(p.service);
         }},
        {{"signingInChanged"}, {}, [](Parts &p) { p.account.setSigningIn(true); }},
        {{}, {}, [](Parts &p) { p.account.setSettingsMessage(std::nullopt); }},
        {{"settingsMessageChanged"}, {}, [](Parts &p) { p.account.setSettingsMessage(QString()); }},
        // A sign-in page's address is kept only while a sign-in runs, and goes when it ends.
        {{}, {}, [](Parts &p) { p.account.setSignInAddress(QUrl(QStringLiteral("https://a.example/authorize"))); }},
        {{"signInAddressChanged"}, [](Parts &p) { p.account.setSigningIn(true); },
         [](Parts &p) { p.account.setSignInAddress(QUrl(QStringLiteral("https://a.example/authorize"))); }},
        {{},
         [](Parts &p) {
             // The sign-in has to run before the address is set. In the other order the address
             // would be dropped, and the write under test would then count as a change and notify.
             p.account.setSigningIn(true);
             p.account.setSignInAddress(QUrl(QStringLiteral("https://a.example/authorize")));
         },
         [](Parts &p) { p.account.setSignInAddress(QUrl(QStringLiteral("https://a.example/authorize"))); }},
        {{"signingInChanged", "signInAddressChanged"},
         [](Parts &p) {
             // Both fields are filled so that the single write below has two things to clear.
             // Without an address, ending the sign-in would have only its own signal to emit.
             p.account.setSigningIn(true);
             p.account.setSignInAddress(QUrl(QStringLiteral("https://a.example/authorize")));
         },
         [](Parts &p) { p.account.setSigningIn(false); }},
        {{}, {}, [](Parts &p) { p.browsing.setBrowserShown(false); }},
        {{"browserShownChanged"}, {}, [](Parts &p) { p.browsing.setBrowserShown(true); }},
        {{}, [&](Parts &p) { p.browsing.setSection(S::Section::of(own)); }, [&](Parts &p) { p.browsing.setSection(S::Section::of(own)); }},
        {{"sectionChanged"}, [&](Parts &p) { p.browsing.setSection(S::Section::of(own)); },
         [&](Parts &p) { p.browsing.setSection(S::Section::of(playlist(own.id, 4))); }},
        {{"queryChanged"}, {}, [](Parts &p) { p.browsing.setQuery(QStringLiteral("abba")); }},
        {{}, {}, [](Parts &p) { p.browsing.setSearchedQuery(QString()); }},
        {{"searchedQueryChanged"}, {}, [](Parts &p) { p.browsing.setSearchedQuery(QStringLiteral("x")); }},
        {{}, [&](Parts &p) { p.browsing.setResults(withNext); }, [&](Parts &p) { p.browsing.setResults(withNext); }},
        {{"resultsChanged"}, [&](Parts &p) { p.browsing.setResults(withNext); },
         [&](Parts &p) {
             // A copy with one more offset: next goes from {album: 10} to {album: 10, track: 10},
             // which is enough to make the results unequal.
             S::SearchResults more = withNext;
             more.next[SpotifySearchType::track] = 10;
             p.browsing.setResults(more);
         }},
        {{"searchingChanged"}, {}, [](Parts &p) { p.browsing.setSearching(true); }},
        {{"playlistsChanged"}, {}, [&](Parts &p) { p.browsing.setPlaylists({own}); }},
        {{}, {}, [](Parts &p) { p.browsing.setPlaylistsNextOffset(std::nullopt); }},
        {{"playlistsNextOffsetChanged"}, {}, [](Parts &p) { p.browsing.setPlaylistsNextOffset(0); }},
        {{}, {}, [](Parts &p) { p.browsing.setTrackList(std::nullopt); }},
        {{"trackListChanged"}, {}, [](Parts &p) { p.browsing.setTrackList(S::TrackList{}); }},
        {{"trackListChanged"}, {}, [](Parts &p) { p.browsing.removeTracksInPlace(QStringLiteral("spotify:track:t1")); }},
        {{"trackListChanged"}, [&](Parts &p) { p.browsing.setTrackList(S::TrackList{S::Section::liked(), {track}, 50, false, {}}); },
         [](Parts &p) { p.browsing.removeTracksInPlace(QStringLiteral("spotify:track:none")); }},
        {{"messageChanged"}, {}, [](Parts &p) { p.browsing.setMessage(QStringLiteral("m")); }},
        {{"devicesChanged"}, {}, [&](Parts &p) { p.devices.setDevices({phone}); }},
        {{"chosenDeviceIDChanged"}, {}, [](Parts &p) { p.devices.setChosenDeviceID(QStringLiteral("d1")); }},
        {{}, {}, [](Parts &p) { p.devices.setLoadingDevices(false); }},
        {{"loadingDevicesChanged"}, {}, [](Parts &p) { p.devices.setLoadingDevices(true); }},
        {{}, {}, [](Parts &p) { p.devices.setBusy(false); }},
        {{"busyChanged"}, {}, [](Parts &p) { p.devices.setBusy(true); }},
        {{"nowPlayingChanged"}, {}, [&](Parts &p) { p.playback.setNowPlaying(track); }},
        {{"currentPlaylistChanged"}, {}, [&](Parts &p) { p.playback.setCurrentPlaylist(own); }},
        {{"playlistStatusChanged"}, {}, [](Parts &p) { p.playback.setPlaylistStatus(QStringLiteral("Nothing playing")); }},
        {{}, {}, [](Parts &p) { p.playback.setUpNext(QStringLiteral("Not available")); }},
        {{"upNextChanged"}, {}, [](Parts &p) { p.playback.setUpNext(QStringLiteral("Queue is empty")); }},
        {{"nowPlayingSavedChanged"}, {}, [](Parts &p) { p.playback.setNowPlayingSaved(false); }},
        {{"playbackChanged"}, {}, [](Parts &p) { p.playback.setPlayback(std::nullopt); }},
        {{"playbackChanged"}, [](Parts &p) { p.playback.setPlayback(SpotifyPlaybackState{}); },
         [](Parts &p) { p.playback.setPlayback(p.playback.playback()); }},
        {{}, {}, [](Parts &p) { p.playback.setPlaybackReceivedAt(p.playback.playbackReceivedAt()); }},
        {{"playbackReceivedAtChanged"}, {}, [](Parts &p) { p.playback.setPlaybackReceivedAt(S::TimePoint{}); }},
        {{"playbackContextChanged"}, {}, [](Parts &p) { p.playback.setPlaybackContext(QStringLiteral("k")); }},
        {{"previewContextChanged"}, {}, [](Parts &p) { p.playback.setPreviewContext(QStringLiteral("k")); }},
        {{"previewTrackChanged"}, {}, [](Parts &p) { p.playback.setPreviewTrack(QStringLiteral("u")); }},
        {{"previewDeviceChanged"}, {}, [](Parts &p) { p.playback.setPreviewDevice(QStringLiteral("d")); }},
        {{"seekRevisionChanged"}, {}, [](Parts &p) { p.playback.beginSeek(); }},
        {{"seekRevisionChanged"}, {}, [](Parts &p) { p.playback.cancelSeekPreview(); }},
        {{"previewMSChanged", "seekRevisionChanged"}, [](Parts &p) { p.playback.setPreviewMS(0.0); },
         [](Parts &p) { p.playback.cancelSeekPreview(); }},
        {{}, {}, [](Parts &p) { p.playback.setPreviewMS(std::nullopt); }},
        {{"previewMSChanged"}, {}, [](Parts &p) { p.playback.setPreviewMS(0.0); }},
        {{"seekingChanged"}, {}, [](Parts &p) { p.playback.setSeeking(true); }},
        {{"seekMessageChanged"}, {}, [](Parts &p) { p.playback.setSeekMessage(QStringLiteral("m")); }},
    };

    // Collects the signal names expected in any row, to be held against the store's properties
    // after the loop.
    QSet<QByteArray> covered;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.notified.isEmpty() ? std::string("an equal write") : row.notified.join(' ').toStdString());
        Parts parts;
        // Many rows leave this empty, and calling an empty std::function throws. It runs before
        // the spies exist, so signals from the preparation are not counted.
        if (row.prepare)
            row.prepare(parts);
        // Watch every signal of every part, so that a write to one field tells no other.
        QHash<QByteArray, std::shared_ptr<QSignalSpy>> spies;
        // The spies are keyed by signal name alone, and a second insert under one key replaces the
        // first. Signal names therefore have to be unique across the parts.
        for (QObject *part : parts.all()) {
            const QMetaObject *meta = part->metaObject();
            // Starting at methodOffset skips what the part inherits, such as QObject's destroyed
            // and objectNameChanged.
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
                const QMetaMethod method = meta->method(i);
                // The method list also holds slots and invokable methods, which a spy cannot
                // watch.
                if (method.methodType() == QMetaMethod::Signal)
                    spies.insert(method.name(), std::make_shared<QSignalSpy>(part, method));
            }
        }
        row.write(parts);
        // Goes through the watched signals and not through the row's list, so an extra signal
        // fails just as a missing one does. For the row that ends a sign-in, signingInChanged and
        // signInAddressChanged must each count 1 and the others 0. A signal sent twice for one
        // write fails too.
        for (auto it = spies.cbegin(); it != spies.cend(); ++it)
            EXPECT_EQ(it.value()->count(), row.notified.contains(it.key()) ? 1 : 0) << it.key().constData();
        for (const QByteArray &name : row.notified)
            covered.insert(name);
    }

    // Every property of the store has its own notify signal, which a part emits under the same
    // name, and the table covers them all.
    const QMetaObject &meta = SpotifyStore::staticMetaObject;
    // Holds notify signal indexes, to catch two properties that share one signal.
    QSet<int> signalsSeen;
    // propertyOffset leaves out the inherited objectName, which has no row in the table.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        EXPECT_TRUE(property.hasNotifySignal()) << property.name();
        EXPECT_FALSE(signalsSeen.contains(property.notifySignalIndex())) << property.name();
        signalsSeen.insert(property.notifySignalIndex());
        // Compared by name because the store's signal and the part's signal belong to different
        // meta-objects, and their indexes have nothing to do with each other. A new store property
        // needs a row in the table before this passes.
        EXPECT_TRUE(covered.contains(property.notifySignal().name())) << property.name();
    }
}

// Two rules that both rest on the receiver's network name: when it counts as a name at all, and
// when a Spotify device is taken for the receiver.
TEST(SpotifyStoreState, ReceiverNameAndDevice)
{
    SpotifyStoreRig rig;
    SpotifyStore &s = *rig.spotify;
    struct NameRow {
        std::optional<QString> networkName;
        std::optional<QString> shown;
    };
    // Spaces, tabs and no-break spaces alone count as no name, but line breaks alone do count as
    // one. A name that counts is given out as it is, with its outer spaces.
    const QList<NameRow> names{
        {std::nullopt, std::nullopt},
        {QStringLiteral(" \t\u00A0"), std::nullopt},
        {QStringLiteral(" Den "), QStringLiteral(" Den ")},
        {QStringLiteral("\n\n"), QStringLiteral("\n\n")},
    };
    for (const NameRow &row : names) {
        rig.setNetworkName(row.networkName);
        EXPECT_EQ(s.receiverNetworkName(), row.shown) << row.networkName.value_or("(none)").toStdString();
    }

    struct DeviceRow {
        std::optional<QString> networkName;
        QString deviceName;
        bool isReceiver;
    };
    // The device's name is trimmed and compared without regard to case; the network name is not
    // trimmed. So "  living room" matches "Living Room", while a network name of "Living Room "
    // matches nothing, not even a device of the very same name, which has lost its last space by
    // then. With no network name, an empty device name is no match either.
    const QList<DeviceRow> devices{
        {QStringLiteral("Living Room"), QStringLiteral("  living room"), true},
        {QStringLiteral("Living Room"), QStringLiteral("LIVING ROOM \t"), true},
        {QStringLiteral("Living Room"), QStringLiteral("Living Room 2"), false},
        {QStringLiteral("Living Room "), QStringLiteral("Living Room"), false},
        {QStringLiteral("Living Room "), QStringLiteral("Living Room "), false},
        {std::nullopt, QString(), false},
    };
    for (const DeviceRow &row : devices) {
        rig.setNetworkName(row.networkName);
        // The device has no id and an empty type, so the answer can only come from its name.
        const SpotifyDevice device{std::nullopt, row.deviceName, QString(), true, std::nullopt, std::nullopt};
        EXPECT_EQ(s.isReceiverDevice(device), row.isReceiver) << row.deviceName.toStdString();
    }
}

// Checks the order in which the line is chosen: the receiver's power comes first, then the
// sign-in, and only then what a refresh left.
TEST(SpotifyStoreState, PlaylistLine)
{
    // The store's situation: the receiver's power and the sign-in, before any snapshot.
    struct Row {
        std::optional<QString> power; // absent: the zone has no status
        bool signedIn;
        QString text;
    };
    // The power text must be exactly "on": "On" still reads as standby. The second row has both
    // reasons at once and shows that standby wins over the missing sign-in.
    const QList<Row> rows{
        {std::nullopt, true, QStringLiteral("Receiver in standby")},
        {std::nullopt, false, QStringLiteral("Receiver in standby")},
        {QStringLiteral("standby"), true, QStringLiteral("Receiver in standby")},
        {QStringLiteral("On"), true, QStringLiteral("Receiver in standby")},
        {QStringLiteral("on"), false, QStringLiteral("Sign in to Spotify")},
        {QStringLiteral("on"), true, QStringLiteral("Loading…")},
    };
    for (const Row &row : rows) {
        // The sign-in is given when the rig is built, so each row needs a rig of its own.
        SpotifyStoreRig rig(row.signedIn);
        if (row.power)
            rig.editZone([&row](ZoneStatus &status) { status.power = row.power; });
        else
            rig.store->setStatus({});
        EXPECT_EQ(rig.spotify->playlistStatusText(), row.text);
    }

    // The playback part's line over what a refresh left.
    struct PartRow {
        bool receiverOn;
        bool signedIn;
        std::optional<QString> playlistStatus;
        QString text;
    };
    // The "x" in the first two rows must not appear, which shows that power and sign-in go before
    // a status that is there. An absent status gives "Loading…", but a present empty one is shown
    // as an empty line.
    const QList<PartRow> parts{
        {false, true, QStringLiteral("x"), QStringLiteral("Receiver in standby")},
        {true, false, QStringLiteral("x"), QStringLiteral("Sign in to Spotify")},
        {true, true, std::nullopt, QStringLiteral("Loading…")},
        {true, true, QString(), QString()},
        {true, true, QStringLiteral("Nothing playing"), QStringLiteral("Nothing playing")},
    };
    for (const PartRow &row : parts) {
        SpotifyStorePlayback playback;
        playback.setPlaylistStatus(row.playlistStatus);
        EXPECT_EQ(playback.playlistLine(row.receiverOn, row.signedIn), row.text);
    }
}

// An error's text becomes the store's message, and an error about the sign-in also makes the store
// read the service's sign-in again.
TEST(SpotifyStoreState, ErrorRule)
{
    struct Row {
        // An exception_ptr lets a SpotifyError and a plain standard exception go through the same
        // call.
        std::exception_ptr error;
        QString message;
        bool readsSignInAgain;
    };
    // The last row is no SpotifyError, and its message is the exception's own what() text. Missing
    // Premium is a Spotify error but says nothing about the sign-in, so it must not cause a new
    // read.
    const QList<Row> rows{
        {std::make_exception_ptr(SpotifyError::notSignedIn()), QStringLiteral("Sign in to Spotify in Settings."), true},
        {std::make_exception_ptr(SpotifyError::signInExpired()), SpotifyError::signInExpired().errorDescription(), true},
        {std::make_exception_ptr(SpotifyError::premiumRequired()), QStringLiteral("Playing needs Spotify Premium."), false},
        {std::make_exception_ptr(std::runtime_error("The reply could not be read.")),
         QStringLiteral("The reply could not be read."), false},
    };
    for (const Row &row : rows) {
        SpotifyStoreRig rig;
        rig.service->signedIn = false; // the service lost its sign-in; the store has not seen it yet
        rig.spotify->reportError(row.error);
        EXPECT_EQ(rig.spotify->message(), row.message);
        // The service is already signed out here, so the store's own flag shows whether it looked:
        // false after a new read, still true if it kept its old state.
        EXPECT_EQ(rig.spotify->isSignedIn(), !row.readsSignInAgain) << row.message.toStdString();
        EXPECT_EQ(rig.spotify->userName().has_value(), !row.readsSignInAgain);
    }
}

TEST(SpotifyStoreState, ClientIDAndPreviewCancel)
{
    SpotifyStoreRig rig;
    SpotifyStore &s = *rig.spotify;
    AppSettings &settings = rig.storeRig.settings.settings;
    // Watches from before the first write, so the count further down covers both calls of
    // setClientID.
    QSignalSpy changed(&settings, &AppSettings::spotifyClientIDChanged);
    // The outer spaces are there to show that the id is kept as typed, not trimmed.
    s.setClientID(QStringLiteral(" abc "));
    EXPECT_EQ(s.clientID(), QStringLiteral(" abc "));
    // Removes the stored value behind the settings object's back. If the equal write below stored
    // anything, the key would be there again, so this has to succeed before that check means
    // anything.
    ASSERT_EQ(rig.storeRig.settings.domain->remove(QStringLiteral("spotifyClientID")), std::nullopt);
    s.setClientID(s.clientID()); // unchanged: nobody told, nothing written
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(rig.storeRig.settings.domain->contains(QStringLiteral("spotifyClientID")));

    // No preview is running, yet the cancel still counts as a new seek revision.
    s.cancelSeekPreview();
    EXPECT_EQ(s.seekRevision(), 1);
}

TEST(SpotifyStoreState, StandardSleepWakesEarlyWhenCancelled)
{
    CancelToken token;
    // The token is captured by copy, so copies have to share one cancelled state for this to reach
    // the sleep. The timer fires only while an event loop runs, which has to happen inside await
    // below.
    QTimer::singleShot(20, [token] { token.cancel(); });
    QElapsedTimer elapsed;
    elapsed.start();
    // The sleep is asked for 2.5 seconds and cancelled after about 20 ms. Being cancelled ends the
    // wait normally and is not reported as an exception.
    EXPECT_NO_THROW(await(spotifyTaskSleep(2.5, token)));
    // In milliseconds. The limit lies below the full 2500, so passing proves an early wake, and
    // far above 20, so a slow machine does not fail it.
    EXPECT_LT(elapsed.elapsed(), 2000);
}
