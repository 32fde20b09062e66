#pragma once
// The pieces of the PKCE sign-in (RFC 7636, S256): random verifier and state, the challenge,
// the code read from the browser's callback, and the form and query encoding of its requests.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace tw {

// The 66 characters a verifier and a state are made of.
inline constexpr auto kSpotifyRandomAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

using SpotifyQueryItems = QList<QPair<QString, QString>>;

// `length` characters of the alphabet, each from one byte of the secure random source (byte
// modulo 66). Throws SecureRandomError when the source fails.
QString randomString(int length);

// base64url (no padding) of the SHA-256 of the verifier's UTF-8 bytes: 43 characters.
QString codeChallenge(const QString &verifier);

// The query items of a URL in order, names and values percent-decoded; an item without "="
// has no value. Empty when the URL has no query.
QList<std::pair<QString, std::optional<QString>>> queryItemsOf(const QUrl &url);

// The authorization code of the sign-in's callback URL, or a SpotifyError: signInCancelled
// when the user refused, signInFailed otherwise.
QString authorizationCode(const QUrl &callback, const QString &expectedState);

// "name=value&..." with each value percent-encoded for a form body (letters, marks, digits
// and "-._~" kept); names are written as they are.
QByteArray formBody(const SpotifyQueryItems &pairs);

} // namespace tw
