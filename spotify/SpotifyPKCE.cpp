/*
 * Supplies the steps of the browser sign-in that need no network. randomString() makes the
 * verifier and the state, codeChallenge() derives what is sent ahead of the verifier, and
 * authorizationCode() takes the callback apart with queryItemsOf() and checks it. Nothing is
 * stored here, so the caller must keep the verifier and the state until the callback arrives.
 */
#include "spotify/SpotifyPKCE.h"

#include "platform/SecureRandom.h"
#include "platform/Sha256.h"
#include "spotify/SpotifyError.h"
#include "spotify/SpotifyURLEscaping.h"

#include <cstring>

namespace tw {
namespace {

constexpr int kAlphabetSize = 66;
// Ties the modulus to the alphabet: a changed alphabet stops the build instead of leaving
// characters unused or indexing past the end.
static_assert(std::char_traits<char>::length(kSpotifyRandomAlphabet) == kAlphabetSize);

// An item without a value gives the same result as a missing item, so a bare "error" counts as no
// error.
std::optional<QString> firstValue(const QList<std::pair<QString, std::optional<QString>>> &items,
                                  const QString &name)
{
    for (const auto &[key, value] : items) {
        if (key == name)
            return value; // the first item decides, even without a value
    }
    return std::nullopt;
}

// Letters, marks, digits and "-._~" as they are; every other character as "%XX" per UTF-8 byte.
QByteArray formValue(const QString &value)
{
    QString out;
    for (const char32_t c : value.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        // strchr() also matches the terminating zero, hence the separate test for c. Working on
        // whole code points keeps a surrogate pair together for its UTF-8 escape.
        out += c < 0x80 && std::strchr("-._~", static_cast<char>(c)) && c != 0 ? character : escapeSpotifyPathID(character);
    }
    return out.toUtf8();
}

} // namespace

QString randomString(int length)
{
    if (length <= 0)
        return {};
    const QByteArray bytes = secureRandomBytes(length);
    QString text;
    text.reserve(length);
    // char may be signed, and a negative byte would index before the alphabet. Byte 200 gives 200
    // % 66 = 2, the letter "C".
    for (const char byte : bytes)
        text += QLatin1Char(kSpotifyRandomAlphabet[static_cast<unsigned char>(byte) % kAlphabetSize]);
    return text;
}

QString codeChallenge(const QString &verifier)
{
    // The 32 hash bytes encode to 44 characters, the last a "=" that is dropped.
    return QString::fromLatin1(sha256(verifier.toUtf8())
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QList<std::pair<QString, std::optional<QString>>> queryItemsOf(const QUrl &url)
{
    QList<std::pair<QString, std::optional<QString>>> items;
    if (!url.isValid() || !url.hasQuery())
        return items;
    // Splitting comes before decoding, so an escaped "&" stays inside its value: "a=1%262&b" gives
    // a = "1&2" and b without a value.
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray &item : query.split('&')) {
        // Only the first "=" separates: "a=b=c" has the value "b=c".
        const qsizetype equals = item.indexOf('=');
        const QString name = QUrl::fromPercentEncoding(equals < 0 ? item : item.left(equals));
        if (equals < 0)
            items.append({name, std::nullopt});
        else
            items.append({name, QUrl::fromPercentEncoding(item.mid(equals + 1))});
    }
    return items;
}

QString authorizationCode(const QUrl &callback, const QString &expectedState)
{
    const auto items = queryItemsOf(callback);
    // An error item is handled before the state is compared, so a refusal ends as a cancellation
    // whatever state came with it.
    if (const auto error = firstValue(items, QStringLiteral("error"))) {
        if (*error == QLatin1String("access_denied"))
            throw SpotifyError::signInCancelled();
        throw SpotifyError::signInFailed(*error);
    }
    const auto state = firstValue(items, QStringLiteral("state"));
    // The state ties the callback to the sign-in this caller began; one that is missing or has no
    // value fails as well.
    if (!state || *state != expectedState)
        throw SpotifyError::signInFailed(QStringLiteral("the reply didn't match"));
    const auto code = firstValue(items, QStringLiteral("code"));
    if (!code || code->isEmpty())
        throw SpotifyError::signInFailed(QStringLiteral("no code"));
    return *code;
}

QByteArray formBody(const SpotifyQueryItems &pairs)
{
    QByteArrayList pieces;
    // For example, the pair "scope" and "a b" becomes "scope=a%20b". A name containing "&" or "="
    // would change how the body splits.
    for (const auto &[name, value] : pairs)
        pieces.append(name.toUtf8() + '=' + formValue(value));
    return pieces.join('&');
}

} // namespace tw
