#pragma once
// The head of an HTTP/1.1 request as the fakes read it: request line and header lines.
#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace tw::test {

struct HttpHead {
    QByteArray method;
    QString path;  // without the query, percent-encoded as sent
    QString query; // percent-encoded, as sent
    QList<std::pair<QByteArray, QByteArray>> headers; // in order, names as sent
};

// The head's text, without the blank line that ends it.
inline HttpHead parseHttpHead(const QByteArray &text)
{
    HttpHead head;
    const QList<QByteArray> lines = text.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    head.method = first.value(0);
    const QByteArray target = first.value(1);
    const qsizetype question = target.indexOf('?');
    head.path = QString::fromLatin1(question < 0 ? target : target.left(question));
    head.query = question < 0 ? QString() : QString::fromLatin1(target.mid(question + 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            head.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return head;
}

} // namespace tw::test
