// The bearer token: its format, load-or-create, the constant-time compare and the header check.
#include "ReceiverAPI/APIToken.h"
#include "ReceiverAPI/HTTPRequest.h"
#include "ReceiverAPI/InMemoryTokenStore.h"
#include "ReceiverAPI/KeychainError.h"
#include "ReceiverAPI/TokenAuthenticator.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace tw;

namespace {

// Holds one optional token in memory, counts the calls to save and can be told to fail them. The
// count lets a test tell a token that was kept from one that was written again with the same text.
class CountingStore : public APITokenStore {
public:
    explicit CountingStore(std::optional<QString> token, bool failSave = false)
        : token_(std::move(token)), failSave_(failSave) {}
    std::optional<QString> load() override { return token_; }
    void save(const QString &token) override
    {
        // Counted before the throw, so a failed attempt shows up too. The stored token changes
        // only after a save that did not fail.
        ++saves;
        if (failSave_)
            throw KeychainError(-1, QStringLiteral("disk full"));
        token_ = token;
    }
    int saves = 0;

private:
    std::optional<QString> token_;
    bool failSave_;
};

const QString kToken = QStringLiteral("abcDEF123-_abcDEF123-_abcDEF123-_abcDEF123");

} // namespace

TEST(APIToken, GeneratesFortyThreeUrlSafeCharactersEachTimeDifferent)
{
    // The anchors make the match cover the whole token, so a longer text with 43 good characters
    // inside does not pass.
    const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString token = APIToken::generate();
        ASSERT_TRUE(alphabet.match(token).hasMatch()) << token.toStdString();
        seen.insert(token);
    }
    // A set drops duplicates, so a size of 200 means that no two of the 200 tokens were equal.
    EXPECT_EQ(seen.size(), 200);
}

TEST(APIToken, LoadOrCreateKeepsAStoredTokenAndReplacesOnlyAnAbsentOrBlankOne)
{
    struct Case {
        const char *name;
        std::optional<QString> stored;
        bool keeps;
    };
    // The text " x y " must come back with both outer spaces, so a stored token is neither trimmed
    // nor checked for its format. Only text with nothing but white space counts as absent, the
    // same as no value.
    const Case cases[] = {
        {"stored token", kToken, true},
        {"odd but stored text", QStringLiteral(" x y "), true},
        {"nothing stored", std::nullopt, false},
        {"empty text", QString(), false},
        {"white space only", QStringLiteral(" \t\n"), false},
    };
    for (const Case &c : cases) {
        CountingStore store(c.stored);
        const QString token = APIToken::loadOrCreate(store);
        if (c.keeps) {
            EXPECT_EQ(token, *c.stored) << c.name;
            EXPECT_EQ(store.saves, 0) << c.name;
        } else {
            EXPECT_EQ(token.size(), APIToken::kLength) << c.name;
            EXPECT_EQ(store.saves, 1) << c.name;
            // The caller must get the very token that was saved, or clients given it would be
            // refused after the next load.
            EXPECT_EQ(store.load(), token) << c.name;
        }
    }
}

TEST(APIToken, LoadOrCreatePassesOnAFailingSave)
{
    CountingStore store(std::nullopt, true);
    EXPECT_THROW(APIToken::loadOrCreate(store), KeychainError);
    // One attempt: the error reaches the caller without a second try, and no unsaved token is
    // returned.
    EXPECT_EQ(store.saves, 1);
}

TEST(APIToken, ConstantTimeEqualsComparesWholeUtf8Texts)
{
    struct Case {
        QString a, b;
        bool equal;
    };
    const Case cases[] = {
        {kToken, kToken, true},
        {QString(), QString(), true},
        {kToken, kToken.chopped(1), false},
        {kToken, kToken + u'x', false},
        {QStringLiteral("a"), QStringLiteral("b"), false},
        {QString(), QStringLiteral("a"), false},
        // Same length in characters, different in bytes.
        {QStringLiteral("\u00e9"), QStringLiteral("ea"), false},
        {QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u00e9t\u00e9"), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(APIToken::constantTimeEquals(c.a, c.b), c.equal) << c.a.toStdString() << " / " << c.b.toStdString();
        // Swapped arguments must give the same answer, so a text that is only the beginning of the
        // other is refused on either side.
        EXPECT_EQ(APIToken::constantTimeEquals(c.b, c.a), c.equal);
    }
}

TEST(TokenAuthenticator, AcceptsOnlyTheBearerTokenInForce)
{
    TokenAuthenticator auth;
    auth.setToken(kToken);
    struct Case {
        std::optional<QString> header;
        bool authorized;
    };
    // The scheme ignores case, and spaces before the token and spaces, tabs or no-break spaces
    // after it are dropped, but a line feed at the end is not. "Bearer x " before the token fails
    // because everything after the scheme is compared as one text.
    const Case cases[] = {
        {QStringLiteral("Bearer ") + kToken, true},
        {QStringLiteral("BEARER ") + kToken, true},
        {QStringLiteral("bearer ") + kToken, true},
        {QStringLiteral("Bearer    ") + kToken, true},
        {QStringLiteral("Bearer ") + kToken + QStringLiteral("   "), true},
        {QStringLiteral("Bearer ") + kToken + QStringLiteral("\t\u00a0"), true},
        {QStringLiteral("Bearer ") + kToken + QStringLiteral("\n"), false},
        {QStringLiteral("Bearer"), false},
        {QStringLiteral("Bearer "), false},
        {QStringLiteral("Basic ") + kToken, false},
        {kToken, false},
        {QStringLiteral("Bearer ") + kToken.chopped(1), false},
        {QStringLiteral("Bearer ") + kToken + u'A', false},
        {QStringLiteral("Bearer x ") + kToken, false},
        {std::nullopt, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(auth.isAuthorizedHeader(c.header), c.authorized) << c.header.value_or(QStringLiteral("<none>")).toStdString();
        // The same header goes through a whole request as well. It is put straight into the map,
        // so the key must already be in lower case; without a header the map stays empty.
        HTTPRequest request(QStringLiteral("GET"), QStringLiteral("/api/v1/status"), {});
        if (c.header)
            request.headers.insert(QStringLiteral("authorization"), *c.header);
        EXPECT_EQ(auth.isAuthorized(request), c.authorized);
    }
}

TEST(TokenAuthenticator, AuthorizesNothingWithoutATokenOrWithAnEmptyOne)
{
    TokenAuthenticator auth;
    EXPECT_FALSE(auth.isAuthorizedHeader(QStringLiteral("Bearer x")));
    EXPECT_FALSE(auth.isAuthorizedHeader(QStringLiteral("Bearer ")));
    auth.setToken(QString());
    // "Bearer " leaves an empty credential, which a plain comparison would find equal to the empty
    // token. An empty token must therefore count as none.
    EXPECT_FALSE(auth.isAuthorizedHeader(QStringLiteral("Bearer ")));
    EXPECT_FALSE(auth.isAuthorizedHeader(QStringLiteral("Bearer  ")));
    auth.setToken(kToken);
    EXPECT_TRUE(auth.isAuthorizedHeader(QStringLiteral("Bearer ") + kToken));
}

TEST(InMemoryTokenStore, KeepsTheSeedAndTheLastSavedToken)
{
    InMemoryTokenStore empty;
    EXPECT_EQ(empty.load(), std::nullopt);
    InMemoryTokenStore seeded(kToken);
    EXPECT_EQ(seeded.load(), kToken);
    seeded.save(QStringLiteral("other"));
    EXPECT_EQ(seeded.load(), QStringLiteral("other"));
    // A token already in the store wins, even a short one like this that generate would not make.
    EXPECT_EQ(APIToken::loadOrCreate(seeded), QStringLiteral("other"));
}

TEST(KeychainError, DescribesItselfWithStatusAndSystemText)
{
    EXPECT_EQ(KeychainError(-25300, QStringLiteral("The specified item could not be found.")).description(),
              QStringLiteral("Keychain error -25300: The specified item could not be found."));
    // An empty system text is replaced by "unknown", so the message does not end after the colon.
    EXPECT_EQ(KeychainError(7, QString()).description(), QStringLiteral("Keychain error 7: unknown"));
}
