// The API controller: its settings, the server's states and texts, overlapping applies, the
// token and the scene feedback for the windows.
#include "automation/APIController.h"
#include "automation/IntentRunner.h"
#include "automation/IntentTargets.h"
#include "automation/ReceiverControlAdapter.h"
#include "platform/KeychainThread.h"
#include "platform/Sleep.h"
#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/InMemoryTokenStore.h"
#include "ReceiverAPI/KeychainError.h"
#include "ReceiverAPI/ReceiverAPIServer.h"
#include "store/AppSettings.h"
#include "store/MockReceiver.h"
#include "tests/support/QtPrinters.h"
#include "tests/automation/StoreFixture.h"
#include "tests/support/Await.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace tw {
namespace {

using test::await;

// Every "API state:" record written while it lives.
class StateLog {
public:
    // The Qt message handler is a plain function pointer with no room for an object, so the
    // records live in static members. Clearing them here keeps lines from an earlier log out of
    // this one. Only one StateLog should live at a time, since two would share the same list.
    StateLog()
    {
        std::lock_guard lock(mutex);
        records.clear();
        previous = qInstallMessageHandler(&StateLog::handle);
    }
    // Puts back the handler that was in place before. Without this, messages would still go to the
    // static list after the test has finished with it.
    ~StateLog() { qInstallMessageHandler(previous); }
    // Hands over the records so far and leaves the list empty, so a second call returns only what
    // was written in between.
    QStringList take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(records, {});
    }

private:
    // Keeps every record of the API's logging category, not only the state lines; the keychain
    // retry test relies on that for its "again in" lines. Records of other categories are dropped
    // while the log lives, because nothing is passed on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        // The category pointer may be null, so it is tested first. Wrapping it in a QByteArray
        // compares the characters and not the addresses.
        if (context.category && QByteArray(context.category) == "com.plomet.Tonewick.api") {
            // Messages can come from any thread, for instance from work on the keychain's thread,
            // so the list is touched only under the mutex.
            std::lock_guard lock(mutex);
            records << text;
        }
    }
    static inline std::mutex mutex;
    static inline QStringList records;
    QtMessageHandler previous = nullptr;
};

// Asking for port 0 makes the system pick an unused port. The listener closes when the function
// returns, which frees that port for the server under test; nothing holds it in between.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A completed TCP connection is enough here, no HTTP is spoken. The system finishes the handshake
// for a listening socket by itself, so the blocking wait works even when the server shares this
// thread's event loop. A refused connection or one second without an answer gives false.
bool accepting(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1000);
}

// A controller whose server takes a moment to start, so that applies can overlap.
class SlowStartController : public APIController {
public:
    using APIController::APIController;

protected:
    // The pause comes before the real start, so for 30 ms the controller is still starting while
    // the test already calls apply() again.
    QCoro::Task<quint16> startServer() override
    {
        co_await sleepFor(std::chrono::milliseconds(30));
        co_return co_await APIController::startServer();
    }
};

// The controllers keep using the store and the settings file they are built on, so each test's
// controller has to go before these members do. Local controllers in the test bodies meet that, as
// the fixture object outlives the body.
class APIControllerTest : public ::testing::Test {
protected:
    // Stores the given values first and then builds the controller over the same settings file.
    // The file is shared by the whole test, so a second call adds to what earlier calls or setters
    // left there. The Controller parameter lets a test put in a subclass such as
    // SlowStartController.
    template <typename Controller = APIController>
    std::unique_ptr<APIController> makeController(const QMap<QString, QVariant> &stored = {})
    {
        // setValue() returns an error text on failure, so nullopt means the value was stored.
        for (auto it = stored.begin(); it != stored.end(); ++it)
            EXPECT_EQ(defaults->setValue(it.key(), it.value()), std::nullopt);
        // The token is held in memory and the scenes go to the temporary folder, so a test touches
        // neither the user's keychain nor the user's scenes.
        return std::make_unique<Controller>(*fixture.store, *defaults,
                                               std::make_shared<InMemoryTokenStore>(QStringLiteral("tok-1")),
                                               std::make_shared<FileSceneStore>(dir.path() + QStringLiteral("/scenes.json")));
    }

    test::StoreFixture fixture{std::make_shared<MockReceiver>(false)};
    QTemporaryDir dir;
    // Declared after dir because its path is built from it. Members are destroyed in reverse
    // order, so the settings file is closed before the folder is removed.
    std::unique_ptr<SettingsFile> defaults{openSettingsFile(dir.path() + QStringLiteral("/Tonewick.conf"))};
};

TEST_F(APIControllerTest, DefaultsAndStoredSettings)
{
    auto controller = makeController();
    EXPECT_FALSE(controller->enabled());
    EXPECT_EQ(controller->port(), 8765);
    EXPECT_TRUE(controller->localhostOnly());

    StateLog log;
    // The API is disabled and stays off, yet apply() still writes one record; the next check
    // counts on exactly that one.
    await(controller->apply());
    EXPECT_EQ(controller->statusText(), QStringLiteral("API off"));
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("API state: API off")});

    // A stored 0 is a stored value, not a missing one.
    controller.reset();
    controller = makeController({{QStringLiteral("apiPort"), 0}, {QStringLiteral("apiLocalhostOnly"), false},
                                 {QStringLiteral("apiEnabled"), true}});
    // Port 0 must come back as 0. Reading it as "nothing stored" would give the default 8765
    // instead.
    EXPECT_EQ(controller->port(), 0);
    EXPECT_FALSE(controller->localhostOnly());
    EXPECT_TRUE(controller->enabled());
}

// Every boolean setting, typed into the file by a person, reads as the user defaults read it;
// what is no boolean at all leaves the default.
TEST_F(APIControllerTest, BooleanSettingsReadWordsLikeTheUserDefaults)
{
    struct Case {
        const char *text;
        std::optional<bool> expected; // none: each key's default
    };
    // Spaces around a word and upper or lower case make no difference, and a number other than 0
    // counts as true, as "2" shows. The empty optional marks words that are no boolean, including
    // an empty value.
    const Case cases[] = {{"no", false},   {"NO", false},   {"Off", false},    {"false", false}, {"FALSE", false},
                          {"0", false},    {" no ", false}, {"yes", true},     {"On", true},     {"TRUE", true},
                          {"1", true},     {"2", true},     {"maybe", {}},     {"", {}}};
    int index = 0;
    for (const Case &c : cases) {
        // Each case gets a file of its own, so no value read for one word can carry over to the
        // next.
        const QString path = dir.filePath(QStringLiteral("typed%1.conf").arg(index++));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One word is written for all three keys because their defaults differ. With "maybe",
        // apiEnabled reads false, apiLocalhostOnly true and frontPanelDisplay false, which tells a
        // fallback to the default apart from a plain false.
        for (const char *key : {"apiEnabled", "apiLocalhostOnly", "frontPanelDisplay"})
            file.write(QByteArray(key) + '=' + c.text + '\n');
        file.close();
        std::unique_ptr<SettingsFile> typed = openSettingsFile(path);
        // The controller is only read and never applied, so the words that enable the API start no
        // server here.
        APIController controller(*fixture.store, *typed, std::make_shared<InMemoryTokenStore>(QStringLiteral("tok")),
                                 std::make_shared<FileSceneStore>(dir.filePath(QStringLiteral("scenes.json"))));
        EXPECT_EQ(controller.enabled(), c.expected.value_or(false)) << c.text;
        EXPECT_EQ(controller.localhostOnly(), c.expected.value_or(true)) << c.text;
        EXPECT_EQ(AppSettings(*typed).frontPanelDisplay(), c.expected.value_or(false)) << c.text;
    }
}

// A setter writes a change and nothing else: the settings window showing the stored values (or
// the defaults of keys that are absent) leaves the file alone.
TEST_F(APIControllerTest, SettersWriteOnlyChangesAndNotifyOnChange)
{
    auto controller = makeController();
    QSignalSpy portSpy(controller.get(), &APIController::portChanged);
    controller->setLocalhostOnly(true); // the default, absent from the file
    controller->setEnabled(false);
    controller->setPort(8765);
    // The three calls above pass exactly the defaults, so the file must not even have been
    // created.
    EXPECT_FALSE(QFile::exists(defaults->fileName()));
    EXPECT_EQ(portSpy.count(), 0);
    controller->setPort(9001);
    // The repeated 9001 equals the stored value, so it must not notify again and the spy stays at
    // one.
    controller->setPort(9001);
    EXPECT_EQ(portSpy.count(), 1);
    EXPECT_EQ(defaults->value(QStringLiteral("apiPort")).toLongLong(), 9001);
    controller->setEnabled(true);
    controller->setLocalhostOnly(false);
    EXPECT_EQ(defaults->value(QStringLiteral("apiEnabled")).toBool(), true);
    EXPECT_EQ(defaults->value(QStringLiteral("apiLocalhostOnly")).toBool(), false);
}

// The setter takes any number and keeps it; the range is checked when the settings are applied.
// configuration() clamps the port separately, to 0 through 65535.
TEST_F(APIControllerTest, PortOutsideTheRangeFailsAndIsClampedInTheConfiguration)
{
    auto controller = makeController({{QStringLiteral("apiEnabled"), true}});
    for (const qint64 port : {qint64(0), qint64(-5), qint64(70000)}) {
        controller->setPort(port);
        await(controller->apply());
        EXPECT_EQ(controller->statusText(), QStringLiteral("API error: Port must be between 1 and 65535.")) << port;
        EXPECT_FALSE(controller->server().isRunning());
    }
    // The loop ended with 70000 stored, which is clamped down to 65535. The -5 set next is clamped
    // up to 0.
    EXPECT_EQ(controller->configuration().port, 65535);
    controller->setPort(-5);
    EXPECT_EQ(controller->configuration().port, 0);
    EXPECT_EQ(controller->configuration().minimumVolumeDb, -80.5);
    EXPECT_EQ(controller->configuration().maxBodyBytes, 65536);
}

TEST_F(APIControllerTest, RunsOnTheConfiguredPortThenMovesAndStops)
{
    const quint16 port = freePort();
    auto controller = makeController({{QStringLiteral("apiEnabled"), true}, {QStringLiteral("apiPort"), port}});
    // Created after the controller and before the first apply, so it catches the starting record
    // as well as the running one.
    StateLog log;
    await(controller->apply());
    const QString url = QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port);
    EXPECT_EQ(controller->statusText(), QStringLiteral("API running at ") + url);
    EXPECT_EQ(log.take(), QStringList({QStringLiteral("API state: API starting\u2026"),
                                       QStringLiteral("API state: API running at ") + url}));
    // Nothing here asked for the token: a successful start reads it, so the windows can show it
    // without a refresh of their own.
    EXPECT_EQ(controller->token(), QStringLiteral("tok-1"));
    EXPECT_TRUE(accepting(port));

    const quint16 next = freePort();
    controller->setPort(next);
    await(controller->apply());
    EXPECT_EQ(controller->statusText(), QStringLiteral("API running at http://127.0.0.1:%1/api/v1").arg(next));
    // Moving to another port must close the old listener, not just open a second one.
    EXPECT_FALSE(accepting(port));

    controller->setEnabled(false);
    await(controller->apply());
    EXPECT_EQ(controller->statusText(), QStringLiteral("API off"));
    EXPECT_FALSE(accepting(next));
}

TEST_F(APIControllerTest, APortInUseIsReported)
{
    // The holder stays open to the end of the test, so the controller's attempt to listen on the
    // same port has to fail.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    auto controller = makeController({{QStringLiteral("apiEnabled"), true}, {QStringLiteral("apiPort"), holder.serverPort()}});
    await(controller->apply());
    // Only the beginning is compared, as the rest is the reason given by the system and can differ
    // between computers.
    EXPECT_TRUE(controller->statusText().startsWith(QStringLiteral("API error: Couldn't listen: ")))
        << controller->statusText().toStdString();
    EXPECT_FALSE(controller->server().isRunning());
}

// Off, on, off in quick succession: the applies run one after the other, so the last one's
// settings win and no listener outlives "API off".
TEST_F(APIControllerTest, OverlappingAppliesAreSerialised)
{
    const quint16 port = freePort();
    auto controller = makeController<SlowStartController>({{QStringLiteral("apiPort"), port}});
    // One controller runs through all three sequences, each starting from the state the one before
    // left. The last entry of a sequence decides the result: on, off, on must end with a running
    // server.
    const struct {
        QList<bool> enabled;
        bool running;
    } sequences[] = {{{true, false}, false}, {{false, true, false}, false}, {{true, false, true}, true}};
    for (const auto &sequence : sequences) {
        // A QCoro task begins to run when it is called, so each apply() is under way before the
        // next setting is written. The vector keeps the tasks until all have been started;
        // awaiting them inside the loop would remove the overlap.
        std::vector<QCoro::Task<void>> applies;
        for (bool enabled : sequence.enabled) {
            controller->setEnabled(enabled);
            applies.push_back(controller->apply());
        }
        for (QCoro::Task<void> &apply : applies)
            await(std::move(apply));
        // The server, the port and the shown state are checked separately, because a late start
        // could leave a listener open behind a state that says off.
        EXPECT_EQ(controller->server().isRunning(), sequence.running);
        EXPECT_EQ(accepting(port), sequence.running);
        EXPECT_EQ(controller->state().kind,
                  sequence.running ? APIController::State::Kind::running : APIController::State::Kind::off);
    }
}

TEST_F(APIControllerTest, SameStateTwiceLogsTwiceNotifiesOnce)
{
    // A stored port of 0 makes apply() fail at the range check, before any starting state. Each
    // apply therefore writes a single record: two applies give two records, but only the first
    // changes the state, from off to failed.
    auto controller = makeController({{QStringLiteral("apiEnabled"), true}, {QStringLiteral("apiPort"), 0}});
    QSignalSpy spy(controller.get(), &APIController::stateChanged);
    StateLog log;
    await(controller->apply());
    await(controller->apply());
    EXPECT_EQ(log.take().size(), 2);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(APIControllerTest, TokenRefreshAndRegenerate)
{
    auto controller = makeController();
    await(controller->refreshToken());
    EXPECT_EQ(controller->token(), QStringLiteral("tok-1"));
    await(controller->regenerateToken());
    ASSERT_TRUE(controller->token().has_value());
    // InMemoryTokenStore was created with "tok-1", so any other value shows that a new token was
    // made.
    EXPECT_NE(controller->token(), QStringLiteral("tok-1"));
    EXPECT_FALSE(controller->tokenError().has_value());
}

TEST_F(APIControllerTest, SceneFeedback)
{
    auto controller = makeController();
    ReceiverScene scene;
    scene.name = QStringLiteral("Evening");
    scene.volumeDb = -40.0;
    scene.input = QStringLiteral("tv");
    // saveScene() returns nullopt on success and the failure text otherwise. A success also sets
    // the scene message and reloads the list.
    EXPECT_EQ(await(controller->saveScene(scene)), std::nullopt);
    EXPECT_EQ(controller->sceneMessage(), QStringLiteral("Saved Evening."));
    ASSERT_EQ(controller->scenes().size(), 1);

    ReceiverScene bad;
    bad.name = QStringLiteral("Broken");
    bad.input = QStringLiteral("no such input");
    const std::optional<QString> failure = await(controller->saveScene(bad));
    ASSERT_TRUE(failure.has_value());
    // A failed save is reported through the return value alone, so the message of the last success
    // stays.
    EXPECT_EQ(controller->sceneMessage(), QStringLiteral("Saved Evening.")); // unchanged
    EXPECT_EQ(controller->scenes().size(), 1);

    EXPECT_TRUE(await(controller->runScene(QStringLiteral("Evening"))));
    ASSERT_TRUE(controller->sceneMessage().has_value());
    // The text between the scene name and the full stop depends on what the scene sent, so only
    // the two ends are checked.
    EXPECT_TRUE(controller->sceneMessage()->startsWith(QStringLiteral("Ran Evening: ")));
    EXPECT_TRUE(controller->sceneMessage()->endsWith(QStringLiteral(".")));
    EXPECT_FALSE(await(controller->runScene(QStringLiteral("Nope"))));
    EXPECT_EQ(controller->sceneMessage(), QStringLiteral("No scene called \"Nope\"."));

    // Deleting an unknown name is no error: it clears the message left by the failed run and keeps
    // the stored scene.
    await(controller->deleteScene(QStringLiteral("Nope")));
    EXPECT_EQ(controller->sceneMessage(), std::nullopt);
    EXPECT_EQ(controller->scenes().size(), 1);
    await(controller->deleteScene(QStringLiteral("Evening")));
    EXPECT_TRUE(controller->scenes().isEmpty());
}

// A token store and a scene store that fail while told to.
class FlakyTokenStore : public InMemoryTokenStore {
public:
    using InMemoryTokenStore::InMemoryTokenStore;
    // Throws before reaching the base class, so the stored token is untouched by a failure, here
    // and in save().
    std::optional<QString> load() override
    {
        if (failing)
            throw KeychainError(-25308, QStringLiteral("interaction not allowed"));
        return InMemoryTokenStore::load();
    }
    void save(const QString &token) override
    {
        if (failing)
            throw KeychainError(-25308, QStringLiteral("interaction not allowed"));
        InMemoryTokenStore::save(token);
    }
    // The test changes this only between awaited calls, when no read or write is pending.
    bool failing = false;
};

// Only listing can fail. Saving and deleting still reach the file, which lets a test separate a
// change that worked from the reload after it.
class FlakySceneList : public FileSceneStore {
public:
    using FileSceneStore::FileSceneStore;
    QCoro::Task<QList<ReceiverScene>> list() override
    {
        if (failing)
            throw SceneStoreError(QStringLiteral("scenes unreadable"));
        return FileSceneStore::list();
    }
    bool failing = false;
};

TEST_F(APIControllerTest, TokenFailureKeepsTheShownTokenUntilTheNextRead)
{
    auto tokens = std::make_shared<FlakyTokenStore>(QStringLiteral("tok-1"));
    APIController controller(*fixture.store, *defaults, tokens,
                             std::make_shared<FileSceneStore>(dir.path() + QStringLiteral("/scenes.json")));
    await(controller.refreshToken());
    ASSERT_EQ(controller.token(), QStringLiteral("tok-1"));

    tokens->failing = true;
    // The expected text is built from the same status and message the store throws, so the test
    // does not depend on how description() words it.
    const QString keychainText = KeychainError(-25308, QStringLiteral("interaction not allowed")).description();
    await(controller.refreshToken());
    EXPECT_EQ(controller.token(), QStringLiteral("tok-1"));
    EXPECT_EQ(controller.tokenError(), keychainText);
    // The new token cannot be saved, so it must not be shown either: the windows would offer a
    // token that the store does not hold.
    await(controller.regenerateToken());
    EXPECT_EQ(controller.token(), QStringLiteral("tok-1"));
    EXPECT_EQ(controller.tokenError(), keychainText);

    tokens->failing = false;
    await(controller.refreshToken());
    // The store still returns "tok-1", as the failed regeneration never replaced it, and a
    // successful read clears the error.
    EXPECT_EQ(controller.token(), QStringLiteral("tok-1"));
    EXPECT_EQ(controller.tokenError(), std::nullopt);
}

// A keychain that does not answer (in time) until it is told to; it counts the reads, which
// come on the keychain's thread.
class LateKeychain : public APITokenStore {
public:
    std::optional<QString> load() override
    {
        // Counted before the check, so unanswered reads count too; the test uses the number to see
        // how often the controller tried.
        ++reads;
        if (!answering)
            throw KeychainError(keychain::kTimedOutStatus, QStringLiteral("The Secret Service did not answer in time."));
        return QStringLiteral("late-token");
    }
    // These tests only read. Should the controller answer a timeout by writing a new token, the
    // write would fail here.
    void save(const QString &) override { throw KeychainError(-1, QStringLiteral("not expected")); }
    // Atomic because the keychain's thread reads and counts while the test's thread looks at the
    // count and flips the answer.
    std::atomic_int reads = 0;
    std::atomic_bool answering = false;
};

// A start that failed at the keychain is tried again on a growing spacing, and the API runs
// once the keychain answers, without another apply; a token read for the windows starts it at
// once; an apply that turns the API off ends the retries.
TEST_F(APIControllerTest, AStartThatFailedAtTheKeychainRunsOnceTheKeychainAnswers)
{
    const quint16 port = freePort();
    ASSERT_EQ(defaults->setValue(QStringLiteral("apiEnabled"), true), std::nullopt);
    ASSERT_EQ(defaults->setValue(QStringLiteral("apiPort"), port), std::nullopt);
    const QString failed = QStringLiteral("API error: Keychain error -2: The Secret Service did not answer in time.");
    const QString running = QStringLiteral("API running at http://127.0.0.1:%1/api/v1").arg(port);
    // An hour as the first spacing rules out that a retry comes due during the second case, so a
    // running API there can only be due to the token read.
    const struct {
        const char *name;
        std::chrono::milliseconds first;
        bool readForTheWindows; // else the retries alone bring the keychain's answer
    } cases[] = {
        {"by its retries", std::chrono::milliseconds(20), false},
        {"at a token read", std::chrono::hours(1), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto keychain = std::make_shared<LateKeychain>();
        APIController controller(*fixture.store, *defaults, keychain,
                                 std::make_shared<FileSceneStore>(dir.path() + QStringLiteral("/scenes.json")));
        // The longest spacing is four times the first. Starting at 20 ms the waits double to 40
        // and 80 and then stay at 80.
        controller.setKeychainRetrySpacing(c.first, c.first * 4);
        StateLog log;
        await(controller.apply());
        QStringList records = log.take();
        // Filtered because the same category also carries the retry lines, and the first of them
        // may already be in the log.
        EXPECT_EQ(records.filter(QStringLiteral("API state: ")),
                  QStringList({QStringLiteral("API state: API starting\u2026"), QStringLiteral("API state: ") + failed}));
        if (c.readForTheWindows) {
            EXPECT_TRUE(controller.keychainRetryWaiting()); // an hour away
        } else {
            // Several tries, none of them answered, each after twice the spacing of the one
            // before, up to the longest.
            EXPECT_TRUE(test::waitUntil([&] { return keychain->reads >= 5; }));
            // Added to the earlier records, since the first "again in" line may have been taken
            // with them. Five reads are the apply's own and four retries, so at least four waits
            // have been announced by now; later ones are cut off by mid().
            records += log.take();
            const QString again = QStringLiteral("The API tries the keychain again in %1 ms.");
            EXPECT_EQ(records.filter(QStringLiteral("again in")).mid(0, 4),
                      QStringList({again.arg(20), again.arg(40), again.arg(80), again.arg(80)}));
        }
        EXPECT_FALSE(controller.server().isRunning());

        // From here the first case calls nothing on the controller: its next retry must find the
        // answer and start the server.
        keychain->answering = true;
        if (c.readForTheWindows)
            await(controller.refreshToken());
        EXPECT_TRUE(test::waitUntil([&] { return controller.statusText() == running; }, std::chrono::seconds(5)))
            << controller.statusText().toStdString();
        EXPECT_TRUE(accepting(port));
        EXPECT_EQ(controller.token(), QStringLiteral("late-token"));
        // Once the API runs no retry may be left waiting, not even the one set an hour ahead.
        EXPECT_FALSE(controller.keychainRetryWaiting());
    }

    // Turned off while a retry waits: nothing more is tried.
    auto keychain = std::make_shared<LateKeychain>();
    // The settings still say enabled, with the same port, from the start of the test. The
    // controllers of the loop are gone by now.
    APIController controller(*fixture.store, *defaults, keychain,
                             std::make_shared<FileSceneStore>(dir.path() + QStringLiteral("/scenes.json")));
    controller.setKeychainRetrySpacing(std::chrono::milliseconds(20), std::chrono::milliseconds(20));
    await(controller.apply());
    ASSERT_TRUE(controller.keychainRetryWaiting());
    controller.setEnabled(false);
    await(controller.apply());
    EXPECT_FALSE(controller.keychainRetryWaiting());
    // The count is taken after the apply that turned the API off. The 200 ms that follow would
    // have room for about ten retries at 20 ms, so a forgotten one would show.
    const int reads = keychain->reads;
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(keychain->reads, reads);
    EXPECT_EQ(controller.statusText(), QStringLiteral("API off"));
}

TEST_F(APIControllerTest, AFailedListReloadReplacesTheSceneFeedback)
{
    auto scenes = std::make_shared<FlakySceneList>(dir.path() + QStringLiteral("/scenes.json"));
    APIController controller(*fixture.store, *defaults, std::make_shared<InMemoryTokenStore>(QStringLiteral("t")),
                             scenes);
    ReceiverScene scene;
    scene.name = QStringLiteral("Late");
    scene.volumeDb = -45.0;
    scenes->failing = true;
    // The save itself works and returns nullopt. The list reload after it fails, and its error
    // takes the place of "Saved Late.".
    EXPECT_EQ(await(controller.saveScene(scene)), std::nullopt);
    EXPECT_EQ(controller.sceneMessage(), QStringLiteral("scenes unreadable"));
    EXPECT_TRUE(controller.scenes().isEmpty());

    await(controller.deleteScene(QStringLiteral("Late")));
    EXPECT_EQ(controller.sceneMessage(), QStringLiteral("scenes unreadable"));
    scenes->failing = false;
    await(controller.reloadScenes());
    // The list can now be read and is empty, so the deletion above did reach the file although its
    // reload failed.
    EXPECT_TRUE(controller.scenes().isEmpty());
}

TEST_F(APIControllerTest, IntentsThatComeAsTonewickQuitsHearThatItIsQuitting)
{
    // Before the controller is shared the intents hear that Tonewick is still starting; once it
    // has quit (and is taken away), that it is quitting and nothing was sent.
    IntentRunner runner(sharedControllerTargets);
    // Turns a task into the text a user would hear: the exception's message, or an empty string
    // when the command went through, which matches none of the expected texts.
    const auto heard = [](QCoro::Task<QString> task) {
        try {
            await(std::move(task));
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    // The runner was built before any controller was shared, yet it notices the later changes: the
    // target is looked up for each command, not once at the start.
    EXPECT_EQ(heard(runner.setVolume(-40, ZoneOption::main)),
              QStringLiteral("Tonewick is still starting. Try again in a moment."));
    const std::unique_ptr<APIController> controller = makeController();
    APIController::setShared(controller.get());
    controller->quit();
    const QString quitting = QStringLiteral("Tonewick is quitting, so the command was not sent.");
    EXPECT_EQ(heard(runner.setVolume(-40, ZoneOption::main)), quitting);
    // setShared() took a plain pointer while the test keeps ownership, so it is withdrawn before
    // the controller is destroyed. The answer must stay "quitting" and not fall back to "still
    // starting".
    APIController::setShared(nullptr);
    EXPECT_EQ(heard(runner.setVolume(-40, ZoneOption::main)), quitting);
    EXPECT_EQ(heard(runner.setPower(PowerOption::standby, ZoneOption::main)), quitting);
}

TEST(APIControllerMessage, FailureTexts)
{
    // Each error is wrapped under its own type, as message() receives it from a catch, and so
    // picks the text for that type.
    const auto text = [](auto error) { return APIController::message(std::make_exception_ptr(error)); };
    EXPECT_EQ(text(ReceiverAPIServer::ServerError::listenerFailed(QStringLiteral("Address in use"))),
              QStringLiteral("Couldn't listen: Address in use"));
    EXPECT_EQ(text(ReceiverAPIServer::ServerError::alreadyRunning()), QStringLiteral("The API is already running."));
    EXPECT_EQ(text(KeychainError(7, QStringLiteral("locked"))), KeychainError(7, QStringLiteral("locked")).description());
    // Only the message of an APIError is shown, without its status 404 or its code "x".
    EXPECT_EQ(text(APIError(404, QStringLiteral("x"), QStringLiteral("Gone."))), QStringLiteral("Gone."));
    EXPECT_EQ(APIController::statusText(APIController::State::starting()), QStringLiteral("API starting\u2026"));
    EXPECT_EQ(APIController::statusText(APIController::State::failed(QStringLiteral("m"))), QStringLiteral("API error: m"));
}

} // namespace
} // namespace tw
