/*
 * Runs the local HTTP API server for the application from three stored settings, and keeps its
 * state, token and scene list as fields that signal their changes. Setters only record a setting;
 * the server follows when apply() is called, and overlapping applies go through a ticket queue one
 * at a time. Server work is awaited as a coroutine whose failure comes back as a value, after
 * which the code checks that the controller still exists before touching a field. Scene store
 * changes may arrive on another thread, so they pass through an atomic flag and a queued call
 * before the list is read again.
 */
#include "automation/APIController.h"

#include "automation/ReceiverControlAdapter.h"
#include "platform/Detached.h"
#include "platform/Outcome.h"
#include "platform/RunOn.h"
#include "platform/SettingsFile.h"
#include "platform/SettingsValues.h"
#include "platform/SignalWait.h"
#include "platform/UserFacingError.h"
#include "ReceiverAPI/APILogging.h"
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/InMemoryTokenStore.h"
#include "ReceiverAPI/KeychainError.h"
#include "ReceiverAPI/KeychainTokenStore.h"
#include "ReceiverAPI/ReceiverAPIServer.h"
#include "ReceiverAPI/SceneStore.h"
#include "ReceiverAPI/TokenAuthenticator.h"
#include "receiver/VolumeLevels.h"
#include "store/ReceiverStore.h"

#include <QHostInfo>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>


#include <algorithm>

namespace tw {
namespace {

// Not owned: the destructor clears it when it still points to the controller being destroyed.
APIController *sharedController = nullptr;
// Kept apart from the pointer, so that the answer outlives the controller: sharedHasQuit() stays
// true after the pointer has become null, until another controller is set.
bool sharedControllerQuit = false;

// How long the requests under way at quit have to be answered.
constexpr std::chrono::milliseconds kQuitAnswerGrace{250};
constexpr auto kPortOutOfRange = "Port must be between 1 and 65535.";
constexpr auto kBasePath = "/api/v1";
constexpr auto kLoopbackHost = "127.0.0.1";

// The server's fixed limits; only the port and loopback-only come from the settings.
ReceiverAPIConfiguration baseConfiguration()
{
    ReceiverAPIConfiguration configuration;
    // Port and loopback-only are starting values here; configuration() replaces both with the
    // settings before each start.
    configuration.port = std::uint16_t(kDefaultAPIPort);
    configuration.localhostOnly = true;
    configuration.volumeChangesPerWindow = 5;
    configuration.volumeRateWindowSeconds = 1.0;
    configuration.minimumVolumeDb = kLowestVolumeDB;
    configuration.toneRangeDb = {-6.0, 6.0};
    configuration.subwooferRangeDb = {-6.0, 6.0};
    configuration.dbStep = kVolumeGridDB;
    configuration.maxBodyBytes = 65536;
    configuration.requestTimeoutSeconds = 10.0;
    return configuration;
}

// The fallback serves a missing key only. A stored text that is no number, such as "abc", converts
// to 0, which applyNow() then refuses as a port out of range.
qint64 readNumberSetting(SettingsFile &defaults, const char *key, qint64 fallback)
{
    const QString name = QString::fromLatin1(key);
    if (!defaults.contains(name))
        return fallback;
    return defaults.value(name).toLongLong();
}

// Whether a start failed at the keychain, which may answer on a later try.
bool isKeychainFailure(const std::exception_ptr &failure)
{
    // An exception_ptr can't be asked for its type, so it is thrown again and caught by type. It
    // must not be null, which is why the caller tests the failure first.
    try {
        std::rethrow_exception(failure);
    } catch (const KeychainError &) {
        return true;
    } catch (...) {
    }
    return false;
}

// Only a value stored as a string counts; a missing key or another type leaves the mock store
// without a starting token.
std::optional<QString> mockToken(SettingsFile &defaults)
{
    const QVariant value = defaults.value(QString::fromLatin1(kAPIMockTokenKey));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

// ---- construction ----

std::unique_ptr<APIController> APIController::make(ReceiverStore &store, SettingsFile &defaults)
{
    if (!store.launch().mock)
        return std::make_unique<APIController>(store, defaults);
    const QString sceneFile = FileSceneStore::defaultFilePath(QString::fromLatin1(kMockSceneFileName));
    return std::make_unique<APIController>(store, defaults, std::make_shared<InMemoryTokenStore>(mockToken(defaults)),
                                           std::make_shared<FileSceneStore>(sceneFile));
}

// The settings are read straight into the fields, so construction writes nothing back and emits no
// change signals. The server is created but not started; that takes an apply().
APIController::APIController(ReceiverStore &store, SettingsFile &defaults, std::shared_ptr<APITokenStore> tokenStore,
                             std::shared_ptr<SceneStore> sceneStore, QObject *parent)
    : QObject(parent),
      defaults_(&defaults),
      adapter_(std::make_shared<ReceiverControlAdapter>(store)),
      sceneReloadTimer_(new QTimer(this)),
      keychainRetryTimer_(new QTimer(this))
{
    sceneReloadTimer_->setSingleShot(true);
    connect(sceneReloadTimer_, &QTimer::timeout, this, &APIController::runQueuedSceneReload);
    keychainRetryTimer_->setSingleShot(true);
    connect(keychainRetryTimer_, &QTimer::timeout, this, &APIController::retryAfterKeychainFailure);
    enabled_ = readBoolSetting(defaults, kAPIEnabledKey, kDefaultAPIEnabled);
    port_ = readNumberSetting(defaults, kAPIPortKey, kDefaultAPIPort);
    localhostOnly_ = readBoolSetting(defaults, kAPILocalhostOnlyKey, kDefaultAPILocalhostOnly);
    if (!tokenStore)
        tokenStore = std::make_shared<KeychainTokenStore>(KeychainTokenStore::defaultService,
                                                          QString::fromLatin1(kAPITokenAccount));
    server_ = std::make_unique<ReceiverAPIServer>(adapter_, baseConfiguration(), std::move(tokenStore),
                                                  std::move(sceneStore));
    // The listener may be called on the API's thread, so it does no more than queue; the timers
    // and the scene list belong to the main thread.
    server_->sceneStore()->setChangeListener([this] { queueSceneReload(); });
}

APIController::~APIController()
{
    // After this no thread reaches us through the store; a reload already queued dies with us.
    server_->sceneStore()->setChangeListener(nullptr);
    // Only the controller still registered clears the pointer, so destroying another instance
    // leaves the shared one in place.
    if (sharedController == this)
        sharedController = nullptr;
}

void APIController::quit()
{
    // Those whose commands were under way are answered by their own requests, which the server
    // gives a moment to reach them; anything else still waiting is told that nothing more left.
    if (sharedController == this)
        sharedControllerQuit = true;
    // The adapter quits before the server finishes, so that requests it releases can still send
    // their answers within the server's grace of 250 ms.
    adapter_->quit();
    server_->finish(kQuitAnswerGrace,
                    APIError(503, QStringLiteral("quitting"),
                             QStringLiteral("Tonewick quit before this request was answered; nothing more was sent "
                                            "to the receiver.")));
}

APIController *APIController::shared()
{
    return sharedController;
}

bool APIController::sharedHasQuit()
{
    return sharedControllerQuit;
}

void APIController::setShared(APIController *controller)
{
    // A controller set anew has not quit; one taken away has, or is about to.
    if (controller)
        sharedControllerQuit = false;
    sharedController = controller;
}

// ---- settings ----

// Only a change is written: the settings window showing the stored values writes nothing.
// The value held is written again only while its own last write failed.
void APIController::store(const char *key, const QVariant &value)
{
    if (storeSetting(*defaults_, key, value))
        Q_EMIT unsavedSettingsChanged();
}

void APIController::storeAgain(const char *key, const QVariant &value)
{
    if (storeSettingAgain(*defaults_, key, value))
        Q_EMIT unsavedSettingsChanged();
}

// The field changes before the write and the signal, so an observer that reads enabled() in its
// slot gets the new value. The server is not touched until the next apply().
void APIController::setEnabled(bool value)
{
    if (value == enabled_)
        return storeAgain(kAPIEnabledKey, value);
    enabled_ = value;
    store(kAPIEnabledKey, value);
    Q_EMIT enabledChanged();
}

// Any number is accepted and stored, even one that is no valid port; the range is checked in
// applyNow(), which reports it as a failed state.
void APIController::setPort(qint64 value)
{
    if (value == port_)
        return storeAgain(kAPIPortKey, value);
    port_ = value;
    store(kAPIPortKey, value);
    Q_EMIT portChanged();
}

void APIController::setLocalhostOnly(bool value)
{
    if (value == localhostOnly_)
        return storeAgain(kAPILocalhostOnlyKey, value);
    localhostOnly_ = value;
    store(kAPILocalhostOnlyKey, value);
    Q_EMIT localhostOnlyChanged();
}

ReceiverAPIConfiguration APIController::configuration() const
{
    ReceiverAPIConfiguration configuration = baseConfiguration();
    // Clamped before the conversion to 16 bits, which would otherwise wrap: 70000 would turn into
    // port 4464, while the clamp gives 65535.
    configuration.port = std::uint16_t(std::clamp<qint64>(port_, 0, 65535));
    configuration.localhostOnly = localhostOnly_;
    return configuration;
}

// ---- observed fields ----

void APIController::setState(State state)
{
    // Compared before the move below replaces the old state. The log line is written even when
    // nothing changed; the signal is not.
    const bool changed = !(state == state_);
    state_ = std::move(state);
    qCInfo(lcAPIServer, "API state: %s", qUtf8Printable(statusText()));
    if (changed)
        Q_EMIT stateChanged();
}

void APIController::setToken(const std::optional<QString> &value)
{
    // exchange stores the new value and hands back the old one for the comparison, so the field is
    // already up to date when the signal goes out.
    if (std::exchange(token_, value) != value)
        Q_EMIT tokenChanged();
}

void APIController::setTokenError(const std::optional<QString> &value)
{
    if (std::exchange(tokenError_, value) != value)
        Q_EMIT tokenErrorChanged();
}

void APIController::setScenes(const QList<ReceiverScene> &value)
{
    if (std::exchange(scenes_, value) != value)
        Q_EMIT scenesChanged();
}

void APIController::setSceneMessage(const std::optional<QString> &value)
{
    if (std::exchange(sceneMessage_, value) != value)
        Q_EMIT sceneMessageChanged();
}

QString APIController::statusText() const
{
    return statusText(state_);
}

QString APIController::statusText(const State &state)
{
    switch (state.kind) {
    case State::Kind::running:
        return QStringLiteral("API running at ") + state.text;
    case State::Kind::failed:
        return QStringLiteral("API error: ") + state.text;
    case State::Kind::off:
        return QStringLiteral("API off");
    case State::Kind::starting:
        return QStringLiteral("API starting\u2026");
    }
    // Reached only by a value outside the enum. With no default case in the switch, a compiler can
    // warn when a new kind has no text.
    return {};
}

QString APIController::message(std::exception_ptr error)
{
    // The server's own failures come without text: the application words them.
    try {
        // The pointer must hold an exception. Only ServerError is worded here; whatever else is
        // caught falls through to errorDescription() with the same pointer.
        std::rethrow_exception(error);
    } catch (const ReceiverAPIServer::ServerError &e) {
        if (e.kind() == ReceiverAPIServer::ServerError::Kind::alreadyRunning)
            return QStringLiteral("The API is already running.");
        return QStringLiteral("Couldn't listen: ") + e.text();
    } catch (...) {
    }
    return errorDescription(error);
}

// ---- server life cycle ----

QCoro::Task<void> APIController::apply()
{
    // Tickets start at 0 and equal the served count when the queue is idle. If two calls overlap,
    // the first takes 0 and runs at once; the second takes 1 and waits until the served count has
    // risen to 1.
    QPointer<APIController> self(this);
    const quint64 ticket = nextApplyTicket_++;
    // The signal wakes every waiting call, so each checks its own ticket again and goes back to
    // waiting if it is not next. Testing self first keeps a destroyed controller's counter from
    // being read.
    while (self && ticket != servedApplyTicket_)
        co_await nextSignal(this, &APIController::applyTurnChanged);
    if (!self)
        co_return;
    co_await applyNow();
    if (!self)
        co_return;
    // The count rises before the signal, or the woken calls would find the old number and sleep
    // on. applyNow() has to return normally on every path: an exception would skip this step and
    // hold up all later applies.
    ++servedApplyTicket_;
    Q_EMIT applyTurnChanged();
}

QCoro::Task<void> APIController::applyNow()
{
    QPointer<APIController> self(this);
    // This apply is the try a waiting retry would have made: the retry is off, and the spacing
    // grows on only when this try fails at the keychain too.
    keychainRetryTimer_->stop();
    // Takes the spacing due for this try and resets the stored one, so every way out except a
    // keychain failure leaves the first spacing in place.
    const std::chrono::milliseconds retrySpacing = std::exchange(keychainRetryNext_, keychainRetryFirst_);
    // The server stops before the settings are looked at, since switching off, a bad port and a
    // restart all need the old listener gone.
    server_->stop();
    if (!enabled_) {
        setState(State::off());
        co_return;
    }
    // Tested on the raw setting, because configuration() would clamp 70000 to 65535 and let 0
    // through, which asks the system for an arbitrary free port.
    if (port_ < 1 || port_ > 65535) {
        setState(State::failed(QString::fromLatin1(kPortOutOfRange)));
        co_return;
    }
    setState(State::starting());
    try {
        server_->setConfiguration(configuration());
    } catch (...) {
        setState(State::failed(message(std::current_exception())));
        co_return;
    }
    // The failure is kept as a value, so the way back to the main thread below is taken after a
    // failed start too. Only there are self, the fields and the timer used.
    const Outcome<quint16> bound = co_await outcomeOf(startServer());
    co_await runOnMain();
    if (!self)
        co_return;
    if (bound.failure) {
        setState(State::failed(message(bound.failure)));
        if (isKeychainFailure(bound.failure)) {
            // Puts back the spacing taken at the top, undoing the reset. With the default limits,
            // repeated failures wait 5, 10, 20, 40 and then 60 seconds each time.
            keychainRetryNext_ = retrySpacing;
            scheduleKeychainRetry();
        }
        co_return;
    }
    // The start read the token (off the main thread): the one in force is the stored one.
    setToken(server_->authenticator()->token());
    setTokenError(std::nullopt);
    // The address uses the port the server reports as bound, not the setting.
    setState(State::running(runningURL(*bound.value)));
}

QCoro::Task<quint16> APIController::startServer()
{
    return server_->start();
}

void APIController::scheduleKeychainRetry()
{
    qCInfo(lcAPIServer, "The API tries the keychain again in %lld ms.",
           static_cast<long long>(keychainRetryNext_.count()));
    // The timer takes the current spacing first; the doubling below is for the failure after this
    // one.
    keychainRetryTimer_->start(keychainRetryNext_);
    keychainRetryNext_ = std::min(keychainRetryNext_ * 2, keychainRetryLongest_);
}

void APIController::retryAfterKeychainFailure()
{
    // A timer slot can't await, so the task runs detached. Going through apply() rather than
    // applyNow() keeps the retry in the ticket queue.
    spawnDetached(apply(), QStringLiteral("API start after a keychain failure"));
}

void APIController::setKeychainRetrySpacing(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    keychainRetryFirst_ = first;
    keychainRetryLongest_ = longest;
    keychainRetryNext_ = first;
}

bool APIController::keychainRetryWaiting() const
{
    return keychainRetryTimer_->isActive();
}

QString APIController::runningURL(quint16 boundPort) const
{
    const QString host = localhostOnly_ ? QString::fromLatin1(kLoopbackHost) : QHostInfo::localHostName();
    return QStringLiteral("http://") + host + QLatin1Char(':') + QString::number(boundPort)
        + QString::fromLatin1(kBasePath);
}

QCoro::Task<void> APIController::refreshToken()
{
    co_await takeToken(server_->token());
}

QCoro::Task<void> APIController::regenerateToken()
{
    co_await takeToken(server_->regenerateToken());
}

// Shared ending for reading and regenerating the token. A failure sets only the error and keeps
// the token shown before; a success replaces the token and clears the error.
QCoro::Task<void> APIController::takeToken(QCoro::Task<QString> made)
{
    QPointer<APIController> self(this);
    const Outcome<QString> token = co_await outcomeOf(std::move(made));
    if (!self)
        co_return;
    if (token.failure) {
        setTokenError(message(token.failure));
        co_return;
    }
    setToken(*token.value);
    setTokenError(std::nullopt);
    // The keychain answers again: the start that failed there need not wait for its retry.
    if (keychainRetryTimer_->isActive()) {
        // applyNow() stops the timer as well, but the apply started below may first have to wait
        // for its turn, and the timer could fire meanwhile and queue another.
        keychainRetryTimer_->stop();
        spawnDetached(apply(), QStringLiteral("API start after a keychain failure"));
    }
}

// ---- scenes ----

QCoro::Task<bool> APIController::runScene(QString name)
{
    QPointer<APIController> self(this);
    // The zone is read once, before the scene starts, so a change of selection during the run does
    // not redirect it.
    const ReceiverAPI::Zone zone =
        adapter_->store().selectedZone() == Zone::main ? ReceiverAPI::Zone::main : ReceiverAPI::Zone::zone2;
    const Outcome<SceneRunResult> ran = co_await outcomeOf(server_->runScene(name, zone));
    co_await runOnMain();
    if (!self)
        co_return false;
    if (ran.failure) {
        setSceneMessage(message(ran.failure));
        co_return false;
    }
    // A scene "Film" that applied "a" and "b" reads "Ran Film: a, b."
    setSceneMessage(QStringLiteral("Ran ") + ran.value->scene + QStringLiteral(": ")
                    + ran.value->applied.join(QStringLiteral(", ")) + QStringLiteral("."));
    co_return true;
}

QCoro::Task<void> APIController::deleteScene(QString name)
{
    QPointer<APIController> self(this);
    const std::exception_ptr failure = co_await failureOf(server_->deleteScene(name));
    co_await runOnMain();
    if (!self)
        co_return;
    // A null failure means success and clears an older message. The list is reloaded either way,
    // so it shows what the store really holds.
    setSceneMessage(failure ? std::optional<QString>(message(failure)) : std::nullopt);
    co_await reloadScenes();
}

QCoro::Task<std::optional<QString>> APIController::saveScene(ReceiverScene scene)
{
    QPointer<APIController> self(this);
    const std::exception_ptr failure = co_await failureOf(server_->saveScene(scene));
    co_await runOnMain();
    // Tested before self, because message() is static: the caller gets the failure's text even
    // when the controller is gone. The text is returned only, not put into sceneMessage.
    if (failure) {
        std::optional<QString> text = message(failure);
        co_return text;
    }
    if (!self)
        co_return std::nullopt;
    setSceneMessage(QStringLiteral("Saved ") + scene.name + QStringLiteral("."));
    co_await reloadScenes();
    // Reports the save alone; a reload that failed after it has left its text in sceneMessage.
    co_return std::nullopt;
}

void APIController::queueSceneReload()
{
    // exchange tests and sets in one step, so of several threads saving at once only one posts a
    // call. The flag stays set through any wait for the spacing, until runQueuedSceneReload()
    // clears it.
    if (sceneReloadQueued_.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &APIController::scheduleSceneReload, Qt::QueuedConnection);
}

void APIController::scheduleSceneReload()
{
    const auto now = std::chrono::steady_clock::now();
    // The first reload has no predecessor and is due now. With a spacing of 100 ms and the last
    // reload 30 ms ago, the timer below runs for 70 ms; rounding up keeps it from firing before
    // the time is due.
    const auto due = lastSceneReload_ ? *lastSceneReload_ + sceneReloadSpacing_ : now;
    if (due <= now)
        runQueuedSceneReload();
    else
        sceneReloadTimer_->start(std::chrono::ceil<std::chrono::milliseconds>(due - now));
}

void APIController::runQueuedSceneReload()
{
    // Cleared before the list is read: a change made from here on queues the next reload.
    sceneReloadQueued_ = false;
    // Marked when the reload starts, so the spacing counts from start to start, however long the
    // reading takes.
    lastSceneReload_ = std::chrono::steady_clock::now();
    spawnDetached(reloadScenes(), QStringLiteral("scene list"));
}

void APIController::setSceneReloadSpacing(std::chrono::milliseconds spacing)
{
    sceneReloadSpacing_ = spacing;
    if (sceneReloadTimer_->isActive()) {
        sceneReloadTimer_->stop();
        // Called directly, not through queueSceneReload(): the queued flag is still set for the
        // waiting reload, and that method would return without doing anything, leaving the stopped
        // timer's reload lost.
        scheduleSceneReload();
    }
}

// A failure keeps the list shown before. A success leaves sceneMessage alone, so the text set by a
// save or a failed delete survives the reload that follows it.
QCoro::Task<void> APIController::reloadScenes()
{
    QPointer<APIController> self(this);
    const Outcome<QList<ReceiverScene>> listed = co_await outcomeOf(server_->listScenes());
    co_await runOnMain();
    if (!self)
        co_return;
    if (listed.failure)
        setSceneMessage(message(listed.failure));
    else
        setScenes(*listed.value);
}

} // namespace tw
