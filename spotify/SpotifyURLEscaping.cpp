#include "spotify/SpotifyURLEscaping.h"

#include <QChar>

namespace tw {

namespace {

bool isLetterMarkOrDigit(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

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
        if (isLetterMarkOrDigit(codePoint))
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
