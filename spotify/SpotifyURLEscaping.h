#pragma once
// Percent-escaping of the Web API's URLs: ids in paths and the query, by hand, because the
// query must carry "+" as %2B and a space as %20.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tw {

// Every character that is not a Unicode letter, mark or digit becomes "%XX" per UTF-8 byte;
// letters, marks and digits stay as they are.
QString escapeSpotifyPathID(const QString &id);

// "name=value&..." in order, each part escaped for a query component, then every "+" as %2B.
QByteArray encodeSpotifyQuery(const QList<QPair<QString, QString>> &items);

} // namespace tw
