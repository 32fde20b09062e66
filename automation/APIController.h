#pragma once
// APIController: the application's owner of the local HTTP API — its three settings
// ("apiEnabled", "apiPort", "apiLocalhostOnly"), the server's life cycle and state, the
// bearer token and the scene list for the windows, which follows every change written to the
// scene store (also by the API's thread). Main thread only.

#include "platform/SettingsKeys.h"
#include "ReceiverAPI/ReceiverAPIConfiguration.h"
#include "ReceiverAPI/ReceiverScene.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

class QTimer;

namespace tw {

class APITokenStore;
class SettingsFile;
class ReceiverAPIServer;
class ReceiverControlAdapter;
class ReceiverStore;
class SceneStore;

inline constexpr auto kMockSceneFileName = "scenes-mock.json";
inline constexpr auto kAPITokenAccount = "bearer-token";

class APIController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(qint64 port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(bool localhostOnly READ localhostOnly WRITE setLocalhostOnly NOTIFY localhostOnlyChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
public:
    // The server's state as the windows show it.
    struct State {
        enum class Kind { running, failed, off, starting };
        Kind kind = Kind::off;
        QString text; // running: the base URL; failed: the message; otherwise empty

        static State running(QString url) { return {Kind::running, std::move(url)}; }
        static State failed(QString message) { return {Kind::failed, std::move(message)}; }
        static State off() { return {Kind::off, {}}; }
        static State starting() { return {Kind::starting, {}}; }
        friend bool operator==(const State &, const State &) = default;
    };

    // The start-up factory. `defaults` is the standard settings file (also in mock launches);
    // the controller keeps a reference, so it must outlive the controller. In a mock launch the
    // token lives in memory (seeded from "apiMockToken") and the scenes in "scenes-mock.json".
    // Throws when the scene file's location cannot be established.
    static std::unique_ptr<APIController> make(ReceiverStore &store, SettingsFile &defaults);

    // Without a token store, the keychain item "bearer-token"; without a scene store, the
    // default scene file. Throws when that file's location cannot be established.
    APIController(ReceiverStore &store, SettingsFile &defaults, std::shared_ptr<APITokenStore> tokenStore = nullptr,
                  std::shared_ptr<SceneStore> sceneStore = nullptr, QObject *parent = nullptr);
    ~APIController() override;

    // Quitting (main thread): every caller of the API or of the automation interface still
    // waiting hears back at once, told whether its command was sent; the server stops, and no
    // command leaves for a caller from now on. Turns the event loop for a moment meanwhile.
    void quit();

    // The process-wide controller; set once at start-up, read by the intents.
    static APIController *shared();
    static void setShared(APIController *controller);
    // True once the process-wide controller has quit: from then on the intents hear that
    // Tonewick is quitting (not that it is still starting).
    static bool sharedHasQuit();

    ReceiverAPIServer &server() const { return *server_; }
    ReceiverControlAdapter &adapter() const { return *adapter_; }
    // The settings file the three API settings live in.
    SettingsFile &defaults() const { return *defaults_; }

    bool enabled() const { return enabled_; }
    qint64 port() const { return port_; }
    bool localhostOnly() const { return localhostOnly_; }
    // Each setter writes a changed value at once, and the value held again while its last write
    // failed; observers hear only real changes.
    void setEnabled(bool value);
    void setPort(qint64 value);
    void setLocalhostOnly(bool value);

    State state() const { return state_; }
    QString statusText() const;
    static QString statusText(const State &state);
    const std::optional<QString> &token() const { return token_; }
    const std::optional<QString> &tokenError() const { return tokenError_; }
    const QList<ReceiverScene> &scenes() const { return scenes_; }
    const std::optional<QString> &sceneMessage() const { return sceneMessage_; }
    // For the windows that load the scene list themselves.
    void setScenes(const QList<ReceiverScene> &value);
    void setSceneMessage(const std::optional<QString> &value);

    // The server's settings derived from ours (port clamped to 0…65535).
    ReceiverAPIConfiguration configuration() const;

    // (Re)starts or stops the server from the settings; never fails. Overlapping calls run
    // one after the other, so the last call's settings win and the state is the server's.
    // A start that fails at the keychain (no Secret Service, one that did not answer in time,
    // a locked keyring) is tried again by itself: first after the first retry spacing, then
    // after twice as long each time, up to the longest spacing, until it starts or another
    // apply comes. A token read or made for the windows meanwhile starts it at once.
    QCoro::Task<void> apply();
    static constexpr std::chrono::milliseconds kKeychainRetryFirst{5000};
    static constexpr std::chrono::milliseconds kKeychainRetryLongest{60000};
    // Other spacings (tests); a retry already waiting keeps its time.
    void setKeychainRetrySpacing(std::chrono::milliseconds first, std::chrono::milliseconds longest);
    // Whether a retry after a keychain failure is waiting.
    bool keychainRetryWaiting() const;
    // token ← the server's token (made when none is stored); a failure goes to tokenError.
    // The keychain is read off the main thread.
    QCoro::Task<void> refreshToken();
    // token ← a new token that replaces the old one at once; a failure goes to tokenError.
    QCoro::Task<void> regenerateToken();

    // Runs a stored scene in the store's selected zone; true when it ran. Feedback goes to
    // sceneMessage.
    QCoro::Task<bool> runScene(QString name);
    // Deletes a scene, then reloads scenes.
    QCoro::Task<void> deleteScene(QString name);
    // Stores a scene, then reloads scenes; returns the failure's text, absent on success.
    QCoro::Task<std::optional<QString>> saveScene(ReceiverScene scene);
    // Loads scenes, or puts the failure's text into sceneMessage. Also runs by itself once
    // after each burst of changes to the scene store, whichever thread made them: at once
    // after a quiet spell, and while changes keep coming at most once per reload spacing, so
    // that the windows follow a stream of saves without reading and laying out the whole
    // list for each one.
    QCoro::Task<void> reloadScenes();
    static constexpr std::chrono::milliseconds kSceneReloadSpacing{100};
    // Another spacing (tests); a reload that waits is due at once by the new spacing.
    void setSceneReloadSpacing(std::chrono::milliseconds spacing);

    // The user's text for a failure.
    static QString message(std::exception_ptr error);

Q_SIGNALS:
    void enabledChanged();
    void portChanged();
    void localhostOnlyChanged();
    void stateChanged();
    void tokenChanged();
    void tokenErrorChanged();
    void scenesChanged();
    void sceneMessageChanged();
    // The settings that hold for this run only (defaults().unsaved()) changed: a change could
    // not be written to the file, or one that could not is written now.
    void unsavedSettingsChanged();
    // Internal: an apply finished and the next one may go.
    void applyTurnChanged();

protected:
    // Starts the server and yields the bound port (a seam for tests that need a slow start).
    virtual QCoro::Task<quint16> startServer();

private:
    void store(const char *key, const QVariant &value);
    void storeAgain(const char *key, const QVariant &value);
    QCoro::Task<void> applyNow();
    QCoro::Task<void> takeToken(QCoro::Task<QString> made);
    void setState(State state);
    void setToken(const std::optional<QString> &value);
    void setTokenError(const std::optional<QString> &value);
    QString runningURL(quint16 boundPort) const;
    // After a start that failed at the keychain: the next try, one spacing later.
    void scheduleKeychainRetry();
    void retryAfterKeychainFailure();
    // Any thread: one reload on the main thread for all the changes made until it runs.
    void queueSceneReload();
    // Main thread: the reload queued, now or once the spacing since the last has passed.
    void scheduleSceneReload();
    void runQueuedSceneReload();

    SettingsFile *defaults_;
    std::shared_ptr<ReceiverControlAdapter> adapter_;
    std::unique_ptr<ReceiverAPIServer> server_;
    bool enabled_ = kDefaultAPIEnabled;
    qint64 port_ = kDefaultAPIPort;
    bool localhostOnly_ = kDefaultAPILocalhostOnly;
    State state_;
    std::optional<QString> token_;
    std::optional<QString> tokenError_;
    QList<ReceiverScene> scenes_;
    std::optional<QString> sceneMessage_;
    std::atomic_bool sceneReloadQueued_ = false;
    std::chrono::milliseconds sceneReloadSpacing_ = kSceneReloadSpacing;
    std::optional<std::chrono::steady_clock::time_point> lastSceneReload_;
    QTimer *sceneReloadTimer_;
    QTimer *keychainRetryTimer_;
    std::chrono::milliseconds keychainRetryFirst_ = kKeychainRetryFirst;
    std::chrono::milliseconds keychainRetryLongest_ = kKeychainRetryLongest;
    // The spacing before the next retry; back to the first after a start that did not fail
    // at the keychain.
    std::chrono::milliseconds keychainRetryNext_ = kKeychainRetryFirst;

    // apply's queue: each call takes a ticket and runs when it is served.
    quint64 nextApplyTicket_ = 0;
    quint64 servedApplyTicket_ = 0;
};

} // namespace tw
