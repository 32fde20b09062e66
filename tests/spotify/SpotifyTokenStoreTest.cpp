// The stored form of a Spotify sign-in, and the keychain store against a real Secret Service
// (gnome-keyring in a private D-Bus session), checked from outside with secret-tool.
#include "spotify/KeychainSpotifyTokenStore.h"
#include "tests/support/Await.h"
#include "tests/support/SecretTool.h"
#include "tests/support/SubprocessTest.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tw;
using std::chrono::seconds;

namespace {

constexpr const char *kMarker = "TONEWICK_TEST_SECRET_SERVICE";
const SpotifyTime kNow = SpotifyTime(seconds(1'800'000'000));
// kNow in the stored form's seconds since 2001-01-01.
constexpr double kNowStored = 1'800'000'000.0 - 978'307'200.0;
const QString kService = QString::fromLatin1(kSpotifyKeychainService);
const QString kAccount = QString::fromLatin1(kSpotifyKeychainAccount);

SpotifyTokens fullTokens()
{
    return {QStringLiteral("acc"), QStringLiteral("ref"), kNow + std::chrono::milliseconds(3'600'500), QStringLiteral("a b"),
            QStringLiteral("cid"), QStringLiteral("uid"), QStringLiteral("Ann")};
}

} // namespace

TEST(SpotifyStoredTokens, WritesCompactJsonWithSecondsSince2001)
{
    SpotifyTokens tokens = fullTokens();
    EXPECT_EQ(encodeStoredTokens(tokens),
              QByteArray(R"({"accessToken":"acc","clientID":"cid","expiresAt":821696400.5,"refreshToken":"ref",)"
                         R"("scope":"a b","userID":"uid","userName":"Ann"})"));
    EXPECT_EQ(decodeStoredTokens(encodeStoredTokens(tokens), kNow), tokens);
    tokens.scope.reset();
    tokens.userID.reset();
    tokens.userName.reset();
    EXPECT_EQ(encodeStoredTokens(tokens),
              QByteArray(R"({"accessToken":"acc","clientID":"cid","expiresAt":821696400.5,"refreshToken":"ref"})"));
    EXPECT_EQ(decodeStoredTokens(encodeStoredTokens(tokens), kNow), tokens);
}

TEST(SpotifyStoredTokens, ReadsOnlyTheWholeStoredForm)
{
    const QJsonObject full = QJsonDocument::fromJson(encodeStoredTokens(fullTokens())).object();
    struct Row {
        const char *name;
        std::function<QByteArray()> data;
        bool readable;
    };
    auto with = [full](const char *key, const QJsonValue &value) {
        return [full, key, value] {
            QJsonObject object = full;
            if (value.isUndefined())
                object.remove(QString::fromLatin1(key));
            else
                object.insert(QString::fromLatin1(key), value);
            return QJsonDocument(object).toJson();
        };
    };
    const std::vector<Row> rows{
        {"no clientID", with("clientID", QJsonValue::Undefined), false},
        {"no refreshToken", with("refreshToken", QJsonValue::Undefined), false},
        {"accessToken null", with("accessToken", QJsonValue::Null), false},
        {"expiresAt as text", with("expiresAt", QStringLiteral("soon")), false},
        {"scope null", with("scope", QJsonValue::Null), true},
        {"userName a number", with("userName", 5), false},
        {"another key", with("tokenType", QStringLiteral("Bearer")), true},
        {"an array", [] { return QByteArray("[]"); }, false},
        {"not JSON", [] { return QByteArray("accessToken=x"); }, false},
        {"empty", [] { return QByteArray(); }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decodeStoredTokens(row.data(), kNow).has_value(), row.readable);
    }
    // An expiry in the past or beyond a year from now is clamped into that range.
    EXPECT_EQ(decodeStoredTokens(with("expiresAt", 1e300)(), kNow)->expiresAt, kNow + kMaxTokenLifetime);
    EXPECT_EQ(decodeStoredTokens(with("expiresAt", -1e300)(), kNow)->expiresAt, kNow);
    EXPECT_EQ(decodeStoredTokens(with("expiresAt", kNowStored - 10)(), kNow)->expiresAt, kNow);
}

TEST(KeychainSpotifyTokenStore, KeepsTheSignInInTheSecretService)
{
    if (!test::insideSubprocess(kMarker))
        return test::rerunInside(QStringLiteral("with-secret-service.sh"), kMarker);

    KeychainSpotifyTokenStore store(kService, kAccount, [] { return kNow; });
    EXPECT_EQ(store.load(), std::nullopt);
    store.clear(); // no item: nothing happens, nothing fails

    // The first save adds the item with its label and the compact JSON.
    SpotifyTokens tokens = fullTokens();
    store.save(tokens);
    EXPECT_EQ(test::lookupSecret(kService, kAccount).output, QString::fromUtf8(encodeStoredTokens(tokens)));
    EXPECT_EQ(test::labelOfSecret(kService, kAccount), QString::fromLatin1(kSpotifyKeychainLabel));
    EXPECT_EQ(store.load(), tokens);

    // A second save changes the data of the same item.
    tokens.accessToken = QStringLiteral("acc2");
    store.save(tokens);
    EXPECT_EQ(store.load(), tokens);
    EXPECT_EQ(test::secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"), kService})
                  .output.count(QStringLiteral("label = ")),
              1);
    // A stand-in's sign-in is another item; the real one stays.
    KeychainSpotifyTokenStore standIn(kService, QString::fromLatin1(kSpotifyStandInKeychainAccount), [] { return kNow; });
    standIn.save(fullTokens());
    EXPECT_EQ(store.load(), tokens);

    // Data of another shape loads as nothing, and the next save overwrites it.
    ASSERT_EQ(test::storeSecret(kService, kAccount, QStringLiteral("Hand made"), R"({"accessToken":"x"})"), 0);
    EXPECT_EQ(store.load(), std::nullopt);
    store.save(tokens);
    EXPECT_EQ(store.load(), tokens);

    store.clear();
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_NE(test::lookupSecret(kService, kAccount).exitCode, 0);
    EXPECT_EQ(standIn.load(), fullTokens());

    // A save the sign-in waits for says that it was kept.
    EXPECT_TRUE(test::await(store.keepInBackground(tokens)));
    EXPECT_EQ(store.load(), tokens);
}

TEST(KeychainSpotifyTokenStore, WithoutASecretServiceKeepsNothingAndNeverFails)
{
    if (!test::insideSubprocess(kMarker))
        return test::rerunInside(QStringLiteral("without-secret-service.sh"), kMarker);

    KeychainSpotifyTokenStore store(kService, kAccount, [] { return kNow; });
    EXPECT_NO_THROW(store.save(fullTokens()));
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_NO_THROW(store.clear());
    // The save a sign-in waits for says that nothing was kept.
    EXPECT_FALSE(test::await(store.keepInBackground(fullTokens())));
}
