// KeychainTokenStore against a real Secret Service: gnome-keyring inside a private D-Bus
// session that the test starts, checked from outside with secret-tool.
#include "ReceiverAPI/APIToken.h"
#include "ReceiverAPI/KeychainError.h"
#include "ReceiverAPI/KeychainTokenStore.h"
#include "platform/Keychain.h"

#include "tests/support/SecretTool.h"
#include "tests/support/SubprocessTest.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

constexpr const char *kMarker = "TONEWICK_TEST_SECRET_SERVICE";
const QString kAccount = QStringLiteral("bearer-token");

test::ToolResult lookup()
{
    return test::lookupSecret(KeychainTokenStore::defaultService, kAccount);
}

QString labelOfItem()
{
    return test::labelOfSecret(KeychainTokenStore::defaultService, kAccount);
}

} // namespace

TEST(KeychainTokenStore, RoundTripsThroughARealSecretService)
{
    if (!test::insideSubprocess(kMarker))
        return test::rerunInside(QStringLiteral("with-secret-service.sh"), kMarker);

    KeychainTokenStore store(KeychainTokenStore::defaultService, kAccount);
    // Nothing stored yet: absent, and delete of a missing item succeeds.
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_NO_THROW(store.remove());
    EXPECT_NE(lookup().exitCode, 0);

    // The first save adds the item with its label; secret-tool sees the token.
    const QString first = APIToken::loadOrCreate(store);
    EXPECT_EQ(first.size(), APIToken::kLength);
    EXPECT_EQ(lookup().output, first);
    EXPECT_EQ(store.load(), first);
    EXPECT_EQ(APIToken::loadOrCreate(store), first);

    // A second save updates the data of the same item only.
    const QString second = APIToken::generate();
    store.save(second);
    EXPECT_EQ(lookup().output, second);
    EXPECT_EQ(store.load(), second);

    store.remove();
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_NE(lookup().exitCode, 0);
}

TEST(KeychainTokenStore, AddsWithItsLabelAndLeavesAnExistingLabelAlone)
{
    if (!test::insideSubprocess(kMarker))
        return test::rerunInside(QStringLiteral("with-secret-service.sh"), kMarker);

    KeychainTokenStore store(KeychainTokenStore::defaultService, kAccount);
    store.save(QStringLiteral("one"));
    const QString labelAfterAdd = labelOfItem();
    EXPECT_EQ(labelAfterAdd, KeychainTokenStore::label);
    store.remove();

    // An item made by someone else keeps its label when the store updates it.
    ASSERT_EQ(test::storeSecret(KeychainTokenStore::defaultService, kAccount, QStringLiteral("Hand made"), "old"), 0);
    EXPECT_EQ(store.load(), QStringLiteral("old"));
    store.save(QStringLiteral("new"));
    EXPECT_EQ(lookup().output, QStringLiteral("new"));
    EXPECT_EQ(labelOfItem(), QStringLiteral("Hand made"));

    // Data that is not UTF-8 reads as no token.
    keychain::remove(KeychainTokenStore::defaultService, kAccount);
    keychain::add(KeychainTokenStore::defaultService, kAccount, KeychainTokenStore::label, QByteArray("\xff\xfe", 2));
    EXPECT_EQ(store.load(), std::nullopt);
}

TEST(KeychainTokenStore, FailsClearlyWithoutASecretService)
{
    if (!test::insideSubprocess(kMarker))
        return test::rerunInside(QStringLiteral("without-secret-service.sh"), kMarker);

    KeychainTokenStore store(KeychainTokenStore::defaultService, kAccount);
    try {
        store.load();
        FAIL() << "load succeeded without a Secret Service";
    } catch (const KeychainError &e) {
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Keychain error "))) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("No Secret Service is available")))
            << e.description().toStdString();
    }
    EXPECT_THROW(store.save(QStringLiteral("x")), KeychainError);
    EXPECT_THROW(APIToken::loadOrCreate(store), KeychainError);
}
