#pragma once
// ReceiverAPIServer: the local HTTP API's entry point. Owns the listener (on its own thread,
// "tw.api"), the bearer token in force and the routers; offers the host application its
// token, a new token, and scene operations through the scene service the router also uses.

#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/APIValues.h"
#include "ReceiverAPI/ReceiverAPIConfiguration.h"
#include "ReceiverAPI/ReceiverScene.h"
#include "ReceiverAPI/SceneRunResult.h"
#include "ReceiverAPI/SceneService.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

class QObject;
class QThread;

namespace tw {

class APIListener;
class APIRouter;
class APITokenStore;
class ReceiverControl;
class SceneStore;
class TokenAuthenticator;

class ReceiverAPIServer {
public:
    static inline const QString kThreadName = QStringLiteral("tw.api");

    // The server's own failures; the host application words them.
    class ServerError : public std::runtime_error {
    public:
        enum class Kind { listenerFailed, alreadyRunning };
        // The listener could not be made or did not start: the system's text.
        static ServerError listenerFailed(QString text);
        // The configuration was to be replaced while a listener exists.
        static ServerError alreadyRunning();

        Kind kind() const { return kind_; }
        const QString &text() const { return text_; }
        bool operator==(const ServerError &other) const { return kind_ == other.kind_ && text_ == other.text_; }

    private:
        ServerError(Kind kind, QString text);
        Kind kind_;
        QString text_;
    };

    // Without a scene store, a FileSceneStore on its default file (SceneStoreError when that
    // location cannot be found).
    ReceiverAPIServer(std::shared_ptr<ReceiverControl> control, ReceiverAPIConfiguration configuration,
                      std::shared_ptr<APITokenStore> tokenStore, std::shared_ptr<SceneStore> sceneStore = nullptr);
    ~ReceiverAPIServer();
    ReceiverAPIServer(const ReceiverAPIServer &) = delete;
    ReceiverAPIServer &operator=(const ReceiverAPIServer &) = delete;

    ReceiverAPIConfiguration configuration() const;
    // The port of the running listener.
    std::optional<quint16> port() const;
    bool isRunning() const;

    // Throws ServerError::alreadyRunning while running (stop, set, start to reconfigure).
    void setConfiguration(const ReceiverAPIConfiguration &configuration);

    // The token operations run on the keychain's thread, with its bound; the caller's thread
    // goes on meanwhile.
    // The stored token, made and stored when there is none; the next start puts it in force.
    // Throws KeychainError.
    QCoro::Task<QString> token();
    // A new token, stored, then put in force at once. On failure nothing changes.
    QCoro::Task<QString> regenerateToken();

    // Starts listening and returns the port (the same port when already running). Throws
    // KeychainError (token) or ServerError::listenerFailed; the server then stays stopped.
    QCoro::Task<quint16> start();
    // The same, reading the token on the calling thread.
    quint16 startNow();
    // Stops listening and closes every open connection; idempotent.
    void stop();
    // The stop at quit: stops listening, gives the requests under way up to `grace` to be
    // answered (turning the calling thread's event loop meanwhile), answers those still
    // waiting with `unanswered`, then stops. Called on any thread but the server's.
    void finish(std::chrono::milliseconds grace, const APIError &unanswered);

    // A router on this server's control, scenes, configuration and token, with a rate
    // limiter of its own.
    std::shared_ptr<APIRouter> makeRouter() const;

    // The scene service for one host call: the router's checks with an empty rate limiter of
    // its own, so the host's runs never count against, nor wait for, the HTTP callers.
    SceneService hostScenes() const;

    // Scene operations for the host application, each on its own hostScenes(). Throw APIError
    // or SceneStoreError.
    QCoro::Task<QList<ReceiverScene>> listScenes();
    QCoro::Task<ReceiverScene> saveScene(ReceiverScene scene);
    QCoro::Task<bool> deleteScene(QString name);
    QCoro::Task<SceneRunResult> runScene(QString name, ReceiverAPI::Zone zone);

    const std::shared_ptr<TokenAuthenticator> &authenticator() const { return authenticator_; }
    const std::shared_ptr<SceneStore> &sceneStore() const { return sceneStore_; }
    // The server's thread (for tests and diagnostics).
    QThread *thread() const { return thread_.get(); }
    // Open connections of the running listener (0 when stopped).
    int openConnections() const;

private:
    // Puts the token in force and starts listening (unless already running); returns the port.
    quint16 listen(const QString &token);
    // Runs fn on the server's thread and waits for it.
    template <typename Fn>
    void onServerThread(Fn &&fn) const;

    const std::shared_ptr<ReceiverControl> control_;
    const std::shared_ptr<APITokenStore> tokenStore_;
    const std::shared_ptr<SceneStore> sceneStore_;
    const std::shared_ptr<TokenAuthenticator> authenticator_;

    mutable std::recursive_mutex mutex_; // one operation at a time
    ReceiverAPIConfiguration configuration_;
    std::optional<quint16> port_;
    APIListener *listener_ = nullptr; // lives on the server's thread

    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> threadContext_; // lives on the server's thread
    // Gone with the server: a start still waiting for the keychain then ends without it.
    const std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

} // namespace tw
