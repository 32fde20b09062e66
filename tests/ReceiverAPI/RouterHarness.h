#pragma once
// A router over a scripted receiver, an in-memory scene store, a known token and a rate
// limiter on a hand-moved clock; send() runs one request through APIRouter::handle.

#include "ReceiverAPI/APIRouter.h"
#include "ReceiverAPI/SceneStore.h"
#include "ReceiverAPI/TokenAuthenticator.h"
#include "ReceiverAPI/VolumeRateLimiter.h"
#include "tests/fakes/ScriptedReceiverControl.h"
#include "tests/support/Await.h"

#include <exception>
#include <memory>
#include <optional>

namespace tw::test {

class MemorySceneStore : public SceneStore {
public:
    QList<ReceiverScene> scenes;
    std::optional<QString> failure; // every operation throws SceneStoreError with it

    QCoro::Task<QList<ReceiverScene>> list() override
    {
        check();
        // A copy: QCoro moves from an lvalue given to co_return.
        co_return QList<ReceiverScene>(scenes);
    }
    QCoro::Task<std::optional<ReceiverScene>> scene(QString name) override
    {
        check();
        for (const ReceiverScene &scene : scenes) {
            if (namesMatch(scene.name, name))
                co_return scene;
        }
        co_return std::nullopt;
    }
    QCoro::Task<bool> save(ReceiverScene scene) override
    {
        check();
        for (ReceiverScene &existing : scenes) {
            if (namesMatch(existing.name, scene.name)) {
                existing = scene;
                co_return false;
            }
        }
        scenes.append(scene);
        co_return true;
    }
    QCoro::Task<bool> remove(QString name) override
    {
        check();
        const auto removed = scenes.removeIf([&](const ReceiverScene &s) { return namesMatch(s.name, name); });
        co_return removed > 0;
    }

private:
    void check() const
    {
        if (failure)
            throw SceneStoreError(*failure);
    }
};

// Runs a task to its end and returns its result or rethrows its exception. (await() alone
// never returns for a task that throws: the event loop it runs is never told to stop.)
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr failure;
};

template <typename T>
QCoro::Task<Outcome<T>> captured(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

template <typename T>
T awaitOrThrow(QCoro::Task<T> task)
{
    Outcome<T> outcome = await(captured(std::move(task)));
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    return std::move(*outcome.value);
}

inline constexpr const char *kTestToken = "test-token-0123456789";

struct RouterHarness {
    std::shared_ptr<ScriptedReceiverControl> control = std::make_shared<ScriptedReceiverControl>();
    std::shared_ptr<MemorySceneStore> store = std::make_shared<MemorySceneStore>();
    std::shared_ptr<TokenAuthenticator> authenticator = [] {
        auto a = std::make_shared<TokenAuthenticator>();
        a->setToken(kTestToken);
        return a;
    }();
    double now = 100;
    std::shared_ptr<VolumeRateLimiter> limiter = std::make_shared<VolumeRateLimiter>(5, 1.0, [this] { return now; });
    APIRouter router{control, store, ReceiverAPIConfiguration{}, authenticator, limiter};

    HTTPResponse send(const QString &method, const QString &target, const QByteArray &body = {},
                      std::optional<QString> authorization = QString("Bearer ") + kTestToken)
    {
        QMap<QString, QString> headers;
        if (authorization)
            headers.insert("Authorization", *authorization);
        return await(router.handle(HTTPRequest(method, target, headers, body)));
    }
};

// The error envelope as the API writes it, built by hand: keys sorted, "/" and quotes escaped.
inline QByteArray errorBody(int status, const QString &code, const QString &message, const QByteArray &before = {},
                            const QByteArray &after = {})
{
    QString escaped = message;
    escaped.replace("\\", "\\\\").replace("\"", "\\\"").replace("/", "\\/");
    return "{\"error\":{" + before + "\"code\":\"" + code.toUtf8() + "\",\"message\":\"" + escaped.toUtf8()
        + "\"," + "\"status\":" + QByteArray::number(status) + after + "}}";
}

} // namespace tw::test
