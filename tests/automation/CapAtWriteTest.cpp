// The user's maximum volume at the moment a command is written to the receiver: a volume
// command that waits for its turn on the wire while the maximum comes down leaves under the
// new maximum, and the local API answers with the volume that left. Real client, real store,
// real router; the receiver is the loopback fake serving a real receiver's replies.
#include "automation/ReceiverControlAdapter.h"
#include "ReceiverAPI/APIRouter.h"
#include "ReceiverAPI/TokenAuthenticator.h"
#include "ReceiverAPI/VolumeRateLimiter.h"
#include "receiver/YXCClient.h"
#include "tests/ReceiverAPI/RouterHarness.h"
#include "tests/automation/StoreFixture.h"
#include "tests/fakes/FakeReceiver.h"
#include "tests/support/Await.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tw {
namespace {

using test::await;

// The fake's features with "actual_volume" taken off zone2, which then takes raw steps.
QJsonObject featuresWithRawZone2(const QJsonObject &features)
{
    QJsonObject changed = features;
    QJsonArray zones = changed.value(QStringLiteral("zone")).toArray();
    for (qsizetype i = 0; i < zones.size(); ++i) {
        QJsonObject zone = zones[i].toObject();
        if (zone.value(QStringLiteral("id")).toString() != QLatin1String("zone2"))
            continue;
        QJsonArray functions;
        for (const QJsonValue &f : zone.value(QStringLiteral("func_list")).toArray())
            if (f.toString() != QLatin1String("actual_volume"))
                functions.append(f);
        zone.insert(QStringLiteral("func_list"), functions);
        zones[i] = zone;
    }
    changed.insert(QStringLiteral("zone"), zones);
    return changed;
}

struct CapCase {
    const char *zone;
    const char *command; // what must reach the receiver...
    const char *item;    // ...with this query item...
    const char *value;   // ...at this value
};

class CapAtWriteTest : public ::testing::TestWithParam<CapCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.listen());
        fake.setState(QStringLiteral("system_getFeatures"),
                      featuresWithRawZone2(fake.state(QStringLiteral("system_getFeatures"))));
        client = std::make_shared<YXCClient>(fake.host(), false);
        fixture = std::make_unique<test::StoreFixture>(client);
        fixture->settings->setMaxVolumeDB(-10);
        adapter = std::make_shared<ReceiverControlAdapter>(*fixture->store);
        router = std::make_unique<APIRouter>(adapter, std::make_shared<test::MemorySceneStore>(),
                                             ReceiverAPIConfiguration{}, authenticator,
                                             std::make_shared<VolumeRateLimiter>(5, 1.0, [] { return 100.0; }));
        // The receiver's records are loaded: the volume command needs no more reads.
        await(adapter->inputs(ReceiverAPI::Zone::main));
    }

    QCoro::Task<HTTPResponse> post(const QString &target, const QByteArray &body)
    {
        QMap<QString, QString> headers;
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + QLatin1String(test::kTestToken));
        return router->handle(HTTPRequest(QStringLiteral("POST"), target, headers, body));
    }

    test::FakeReceiver fake{QStringLiteral(TONEWICK_REALDATA_DIR "/yxc/RX-A4A")};
    std::shared_ptr<YXCClient> client;
    std::unique_ptr<test::StoreFixture> fixture;
    std::shared_ptr<ReceiverControlAdapter> adapter;
    std::shared_ptr<TokenAuthenticator> authenticator = [] {
        auto a = std::make_shared<TokenAuthenticator>();
        a->setToken(QString::fromLatin1(test::kTestToken));
        return a;
    }();
    std::unique_ptr<APIRouter> router;
};

TEST_P(CapAtWriteTest, AVolumeWaitingForItsTurnLeavesUnderTheMaximumOfThatMoment)
{
    const CapCase c = GetParam();
    const QString zone = QString::fromLatin1(c.zone);
    // Slow status replies hold every turn on the wire.
    fake.setDelay(zone + QStringLiteral("/getStatus"), std::chrono::milliseconds(1500));
    const std::shared_ptr<ReceiverTransport> transport = fixture->store->transport();
    const YXCCommand read = YXCCommand::getStatus(zone == QLatin1String("main") ? Zone::main : Zone::zone2);
    std::vector<QCoro::Task<QByteArray>> holders;
    for (int i = 0; i < kMaxReceiverRequestsInFlight; ++i)
        holders.push_back(transport->fetchData(read));
    ASSERT_EQ(client->requestSlots().inUse(), kMaxReceiverRequestsInFlight);

    // -20 dB passes the maximum of -10 dB and waits for a turn; then the maximum comes down.
    auto reply = post(QStringLiteral("/api/v1/volume?zone=") + zone, R"({"db":-20})");
    ASSERT_TRUE(test::waitUntil([&] { return client->requestSlots().waiting() == 1; }));
    fixture->settings->setMaxVolumeDB(-40);

    const HTTPResponse response = await(std::move(reply));
    EXPECT_EQ(response.status, 200) << response.body.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(response.body).object().value(QStringLiteral("volumeDb")).toDouble(), -40.0)
        << response.body.toStdString();
    QStringList sets;
    for (const test::RecordedRequest &request : fake.requests())
        if (request.command().section(QLatin1Char('/'), 1).startsWith(QLatin1String("set")))
            sets << request.command() + QLatin1Char(' ') + request.queryValue(QString::fromLatin1(c.item));
    EXPECT_EQ(sets, QStringList{zone + QLatin1Char('/') + QLatin1String(c.command) + QLatin1Char(' ')
                                + QLatin1String(c.value)});
    for (auto &holder : holders)
        EXPECT_NO_THROW(await(std::move(holder)));
}

INSTANTIATE_TEST_SUITE_P(DecibelsAndRawSteps, CapAtWriteTest,
                         ::testing::Values(CapCase{"main", "setActualVolume", "value", "-40.0"},
                                           // -40 dB is step 81 on the -80.5 dB / 0.5 dB grid
                                           CapCase{"zone2", "setVolume", "volume", "81"}));

} // namespace
} // namespace tw
