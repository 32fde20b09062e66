#include "spotify/SpotifyURLEscaping.h"

#include "platform/UnicodeText.h"

namespace tw {

namespace {

void appendEscaped(QString &out, const QString &text)
{
    for (const char byte : text.toUtf8()) {
        out += QLatin1Char('%');
        out += QString::fromLatin1(QByteArray(1, byte).toHex().toUpper());
    }
}

// What a query component may carry as it is: the unreserved characters and the
// sub-delimiters other than "&" and "=" (which would split the pair), "+" (escaped
// afterwards), and ":", "@", "/" and "?".
QByteArray queryComponent(const QString &text)
{
    return text.toUtf8().toPercentEncoding("!$'()*,;:@/?+");
}

} // namespace

QString escapeSpotifyPathID(const QString &id)
{
    QString out;
    const QList<uint> codePoints = id.toUcs4();
    for (const uint codePoint : codePoints) {
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoint), 1);
        if (unicode::isAlphanumeric(codePoint))
            out += character;
        else
            appendEscaped(out, character);
    }
    return out;
}

QByteArray encodeSpotifyQuery(const QList<QPair<QString, QString>> &items)
{
    QByteArray query;
    for (const auto &[name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += queryComponent(name) + '=' + queryComponent(value);
    }
    return query.replace("+", "%2B");
}

} // namespace tw
