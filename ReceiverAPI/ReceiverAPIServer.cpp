/*
 * Runs the API listener on a thread of its own and lets the host application start, stop and query
 * it from other threads. A start reads the token through the token store, puts it in the
 * authenticator that the router shares, then makes the listener on the server's thread, where it
 * is later deleted too. The listener pointer, the port and the configuration are guarded by one
 * recursive mutex, because locked methods call one another. Token and scene operations do not need
 * a running listener.
 */
#include "ReceiverAPI/ReceiverAPIServer.h"

#include "platform/KeychainThread.h"
#include "ReceiverAPI/APIListener.h"
#include "ReceiverAPI/APIRouter.h"
#include "ReceiverAPI/APIToken.h"
#include "ReceiverAPI/APITokenStore.h"
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/KeychainError.h"
#include "ReceiverAPI/SceneStore.h"
#include "ReceiverAPI/TokenAuthenticator.h"
#include "ReceiverAPI/VolumeRateLimiter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <functional>

namespace tw {

// The base class is initialised first and reads text there, so text can be moved into text_
// afterwards.
ReceiverAPIServer::ServerError::ServerError(Kind kind, QString text)
    : std::runtime_error(kind == Kind::alreadyRunning ? std::string("The API server is already running.")
                                                      : "The API server could not listen: " + text.toStdString()),
      kind_(kind), text_(std::move(text))
{
}

ReceiverAPIServer::ServerError ReceiverAPIServer::ServerError::listenerFailed(QString text)
{
    return ServerError(Kind::listenerFailed, std::move(text));
}

ReceiverAPIServer::ServerError ReceiverAPIServer::ServerError::alreadyRunning()
{
    return ServerError(Kind::alreadyRunning, {});
}

namespace {
// How often a finishing server looks whether every request under way has been answered.
constexpr std::chrono::milliseconds kFinishPollInterval{5};

std::shared_ptr<SceneStore> sceneStoreOrDefault(std::shared_ptr<SceneStore> given)
{
    if (given)
        return given;
    return std::make_shared<FileSceneStore>(FileSceneStore::defaultFilePath());
}
} // namespace

ReceiverAPIServer::ReceiverAPIServer(std::shared_ptr<ReceiverControl> control, ReceiverAPIConfiguration configuration,
                                     std::shared_ptr<APITokenStore> tokenStore, std::shared_ptr<SceneStore> sceneStore)
    : control_(std::move(control)), tokenStore_(std::move(tokenStore)),
      sceneStore_(sceneStoreOrDefault(std::move(sceneStore))), authenticator_(std::make_shared<TokenAuthenticator>()),
      configuration_(configuration), thread_(std::make_unique<QThread>()), threadContext_(std::make_unique<QObject>())
{
    thread_->setObjectName(kThreadName);
    // A functor posted to this object runs on the thread the object belongs to; this move is what
    // takes onServerThread's work there.
    threadContext_->moveToThread(thread_.get());
    thread_->start();
}

ReceiverAPIServer::~ReceiverAPIServer()
{
    // stop() deletes the listener through a blocking call that needs the thread's event loop, so
    // it must come before quit(). wait() must return before the QThread object is destroyed.
    stop();
    thread_->quit();
    thread_->wait();
    threadContext_.reset(); // its thread has ended
}

template <typename Fn>
void ReceiverAPIServer::onServerThread(Fn &&fn) const
{
    // A blocking queued call from a thread to itself would deadlock, so on the server's own thread
    // fn runs directly. Either way fn has finished on return, which lets callers capture their
    // locals by reference.
    if (QThread::currentThread() == thread_.get())
        fn();
    else
        QMetaObject::invokeMethod(threadContext_.get(), std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
}

ReceiverAPIConfiguration ReceiverAPIServer::configuration() const
{
    std::lock_guard lock(mutex_);
    return configuration_;
}

std::optional<quint16> ReceiverAPIServer::port() const
{
    std::lock_guard lock(mutex_);
    return port_;
}

bool ReceiverAPIServer::isRunning() const
{
    std::lock_guard lock(mutex_);
    return listener_ != nullptr;
}

int ReceiverAPIServer::openConnections() const
{
    std::lock_guard lock(mutex_);
    int count = 0;
    if (listener_)
        onServerThread([&] { count = listener_->openConnections(); });
    return count;
}

void ReceiverAPIServer::setConfiguration(const ReceiverAPIConfiguration &configuration)
{
    std::lock_guard lock(mutex_);
    // The listener and its router were given their settings when they were made, so a change now
    // would not reach them.
    if (listener_)
        throw ServerError::alreadyRunning();
    configuration_ = configuration;
}

namespace {
// A token-store operation on the keychain's thread; its time-out is a KeychainError like the
// store's own failures.
QCoro::Task<QString> tokenStoreCall(std::function<QString()> operation)
{
    try {
        co_return co_await keychain::keychainCall<QString>(std::move(operation));
    } catch (const keychain::Failure &failure) {
        throw KeychainError(failure.status(), failure.message());
    }
}

QString loadOrCreateToken(const std::shared_ptr<APITokenStore> &store)
{
    return APIToken::loadOrCreate(*store);
}

QString storeNewToken(const std::shared_ptr<APITokenStore> &store)
{
    const QString token = APIToken::generate();
    // A save that throws leaves before the return, so the caller gets no token to put in force.
    store->save(token);
    return token;
}
} // namespace

QCoro::Task<QString> ReceiverAPIServer::token()
{
    // The bind copies the shared pointer, so the operation keeps the token store alive even if the
    // server is destroyed meanwhile.
    std::function<QString()> load = std::bind(loadOrCreateToken, tokenStore_);
    co_return co_await tokenStoreCall(std::move(load));
}

QCoro::Task<QString> ReceiverAPIServer::regenerateToken()
{
    // A local copy, because the server and its members may be gone after the co_await.
    const std::shared_ptr<TokenAuthenticator> authenticator = authenticator_;
    std::function<QString()> store = std::bind(storeNewToken, tokenStore_);
    const QString token = co_await tokenStoreCall(std::move(store));
    authenticator->setToken(token);
    co_return token;
}

namespace {
std::shared_ptr<VolumeRateLimiter> emptyRateLimiter(const ReceiverAPIConfiguration &configuration)
{
    return std::make_shared<VolumeRateLimiter>(configuration.volumeChangesPerWindow,
                                               configuration.volumeRateWindowSeconds);
}
} // namespace

std::shared_ptr<APIRouter> ReceiverAPIServer::makeRouter() const
{
    const ReceiverAPIConfiguration configuration = this->configuration();
    // The rate limiter is new for each router, and listen() makes a router for each listener, so
    // volume counts start empty after a restart.
    return std::make_shared<APIRouter>(control_, sceneStore_, configuration, authenticator_,
                                       emptyRateLimiter(configuration));
}

SceneService ReceiverAPIServer::hostScenes() const
{
    const ReceiverAPIConfiguration configuration = this->configuration();
    return SceneService(sceneStore_, APIChecks(control_, configuration, emptyRateLimiter(configuration)));
}

quint16 ReceiverAPIServer::startNow()
{
    std::lock_guard lock(mutex_);
    if (listener_ && port_)
        return *port_;
    return listen(APIToken::loadOrCreate(*tokenStore_));
}

quint16 ReceiverAPIServer::listen(const QString &token)
{
    std::lock_guard lock(mutex_);
    // start() reads the token without holding the lock, so another start may have finished first.
    // Its listener and token then stay, and its port is returned.
    if (listener_ && port_)
        return *port_;

    authenticator_->setToken(token);

    const ReceiverAPIConfiguration configuration = configuration_;
    std::shared_ptr<APIRouter> router = makeRouter();
    // The lambda captures a bare pointer, so the router must outlive it; the handler is given the
    // shared pointer as well.
    APIRouter *routerPtr = router.get();
    RequestHandler handler{router, [routerPtr](HTTPRequest request) { return routerPtr->handle(std::move(request)); }};

    APIListener *listener = nullptr;
    QString error;
    onServerThread([&] {
        // A listener that fails to listen is destroyed here, on the server's thread. After
        // release() the raw pointer owns it until stop() or finish() deletes it.
        auto made = std::make_unique<APIListener>(configuration, std::move(handler));
        if (made->listen(&error))
            listener = made.release();
    });
    if (!listener)
        throw ServerError::listenerFailed(error);
    listener_ = listener;
    port_ = listener->port();
    return *port_;
}

QCoro::Task<quint16> ReceiverAPIServer::start()
{
    if (const std::optional<quint16> running = isRunning() ? port() : std::nullopt)
        co_return *running;
    // The keychain may be slow: the token is read on its thread while the caller's goes on.
    const std::weak_ptr<const bool> alive = alive_;
    std::function<QString()> load = std::bind(loadOrCreateToken, tokenStore_);
    const QString token = co_await tokenStoreCall(std::move(load));
    // The server may have been destroyed during the wait, so no member is touched until this check
    // has passed.
    if (alive.expired())
        throw ServerError::listenerFailed(QStringLiteral("cancelled"));
    co_return listen(token);
}

void ReceiverAPIServer::stop()
{
    std::lock_guard lock(mutex_);
    if (listener_) {
        APIListener *listener = std::exchange(listener_, nullptr);
        onServerThread([listener] { delete listener; });
    }
    port_.reset();
}

void ReceiverAPIServer::finish(std::chrono::milliseconds grace, const APIError &unanswered)
{
    std::lock_guard lock(mutex_);
    if (!listener_)
        return;
    APIListener *const listener = listener_;
    onServerThread([listener] { listener->stopListening(); });
    const auto until = std::chrono::steady_clock::now() + grace;
    for (;;) {
        int owed = 0;
        onServerThread([listener, &owed] { owed = listener->repliesOwed(); });
        // The replies are counted before the deadline is tested, so a grace of 0 still takes one
        // look and then goes straight to the final answers.
        if (owed == 0 || std::chrono::steady_clock::now() >= until)
            break;
        // The answers may still need this thread: the work of a request runs on the main thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(kFinishPollInterval.count()));
        // processEvents() returns early when nothing is pending, and the sleep keeps the loop from
        // spinning. A round takes about 5 to 10 ms unless a handler runs longer, so a grace of 100
        // ms allows some 10 to 20 looks.
        QThread::msleep(static_cast<unsigned long>(kFinishPollInterval.count()));
        // An event handled above may have called stop() on this thread, which the recursive mutex
        // lets through. The local pointer would then dangle, so it is compared here and not
        // dereferenced.
        if (listener_ != listener)
            return; // stopped meanwhile
    }
    listener_ = nullptr;
    port_.reset();
    onServerThread([listener, unanswered] {
        listener->answerAllAndStop(unanswered);
        delete listener;
    });
}

QCoro::Task<QList<ReceiverScene>> ReceiverAPIServer::listScenes()
{
    co_return co_await sceneStore_->list();
}

QCoro::Task<ReceiverScene> ReceiverAPIServer::saveScene(ReceiverScene scene)
{
    // The service is a local of the coroutine, so it lives until the awaited save has finished.
    const SceneService scenes = hostScenes();
    const SavedScene saved = co_await scenes.save(std::move(scene));
    co_return saved.scene;
}

QCoro::Task<bool> ReceiverAPIServer::deleteScene(QString name)
{
    co_return co_await sceneStore_->remove(std::move(name));
}

QCoro::Task<SceneRunResult> ReceiverAPIServer::runScene(QString name, ReceiverAPI::Zone zone)
{
    const SceneService scenes = hostScenes();
    co_return co_await scenes.run(std::move(name), zone);
}

} // namespace tw
