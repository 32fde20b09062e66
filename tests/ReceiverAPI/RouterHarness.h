#pragma once
// A router over a scripted receiver, an in-memory scene store, a known token and a rate
// limiter on a hand-moved clock; send() runs one request through APIRouter::handle.

#include "ReceiverAPI/APIRouter.h"
#include "ReceiverAPI/SceneStore.h"
#include "ReceiverAPI/TokenAuthenticator.h"
#include "ReceiverAPI/VolumeRateLimiter.h"
#include "tests/fakes/ScriptedReceiverControl.h"
#include "tests/support/Await.h"

#include <memory>

namespace tw::test {

class MemorySceneStore : public SceneStore {
public:
    QList<ReceiverScene> scenes;
    std::optional<QString> failure; // every operation throws SceneStoreError with it

    QCoro::Task<QList<ReceiverScene>> list() override
    {
        check();
        co_return scenes;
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
