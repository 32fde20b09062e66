#pragma once
// HTTPRequest: one parsed request of the local API.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tw {

struct HTTPRequest {
    QString method;                  // upper-cased
    QStringList pathSegments;        // split at "/", empty segments dropped, percent-decoded
    QMap<QString, QString> query;    // decoded; a repeated key keeps its last value
    QStringList repeatedQueryKeys;   // decoded keys given more than once, each named once
    QMap<QString, QString> headers;  // by lower-cased name, values trimmed
    QByteArray body;                 // exactly Content-Length bytes

    HTTPRequest() = default;
    // Upper-cases the method, splits the target (HTTPRequestParser::parseTarget) and
    // lower-cases the header names.
    HTTPRequest(const QString &method, const QString &target, const QMap<QString, QString> &headers,
                QByteArray body = {});

    bool operator==(const HTTPRequest &) const = default;
};

} // namespace tw
