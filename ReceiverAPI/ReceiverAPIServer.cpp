#include "ReceiverAPI/ReceiverAPIServer.h"

#include "ReceiverAPI/APIListener.h"
#include "ReceiverAPI/APIRouter.h"
#include "ReceiverAPI/APIToken.h"
#include "ReceiverAPI/APITokenStore.h"
#include "ReceiverAPI/FileSceneStore.h"
#include "ReceiverAPI/SceneStore.h"
#include "ReceiverAPI/TokenAuthenticator.h"
#include "ReceiverAPI/VolumeRateLimiter.h"

#include <QMetaObject>
#include <QThread>

namespace tw {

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
    threadContext_->moveToThread(thread_.get());
    thread_->start();
}

ReceiverAPIServer::~ReceiverAPIServer()
{
    stop();
    thread_->quit();
    thread_->wait();
    threadContext_.reset(); // its thread has ended
}

template <typename Fn>
void ReceiverAPIServer::onServerThread(Fn &&fn) const
{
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
    if (listener_)
        throw ServerError::alreadyRunning();
    configuration_ = configuration;
}

QString ReceiverAPIServer::token()
{
    std::lock_guard lock(mutex_);
    return APIToken::loadOrCreate(*tokenStore_);
}

QString ReceiverAPIServer::regenerateToken()
{
    std::lock_guard lock(mutex_);
    const QString token = APIToken::generate();
    tokenStore_->save(token);
    authenticator_->setToken(token);
    return token;
}

std::shared_ptr<APIRouter> ReceiverAPIServer::makeRouter() const
{
    const ReceiverAPIConfiguration configuration = this->configuration();
    auto limiter = std::make_shared<VolumeRateLimiter>(configuration.volumeChangesPerWindow,
                                                       configuration.volumeRateWindowSeconds);
    return std::make_shared<APIRouter>(control_, sceneStore_, configuration, authenticator_, std::move(limiter));
}

quint16 ReceiverAPIServer::startNow()
{
    std::lock_guard lock(mutex_);
    if (listener_ && port_)
        return *port_;

    authenticator_->setToken(APIToken::loadOrCreate(*tokenStore_));

    const ReceiverAPIConfiguration configuration = configuration_;
    std::shared_ptr<APIRouter> router = makeRouter();
    APIRouter *routerPtr = router.get();
    RequestHandler handler{router, [routerPtr](HTTPRequest request) { return routerPtr->handle(std::move(request)); }};

    APIListener *listener = nullptr;
    QString error;
    onServerThread([&] {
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
    co_return startNow();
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

QCoro::Task<QList<ReceiverScene>> ReceiverAPIServer::listScenes()
{
    co_return co_await sceneStore_->list();
}

QCoro::Task<ReceiverScene> ReceiverAPIServer::saveScene(ReceiverScene scene)
{
    const std::shared_ptr<APIRouter> router = makeRouter();
    const SavedScene saved = co_await router->saveScene(std::move(scene));
    co_return saved.scene;
}

QCoro::Task<bool> ReceiverAPIServer::deleteScene(QString name)
{
    co_return co_await sceneStore_->remove(std::move(name));
}

QCoro::Task<SceneRunResult> ReceiverAPIServer::runScene(QString name, ReceiverAPI::Zone zone)
{
    const std::shared_ptr<APIRouter> router = makeRouter();
    co_return co_await router->runScene(std::move(name), zone);
}

} // namespace tw
