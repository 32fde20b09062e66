/*
 * Turns one JSON file of the source tree into a table from request path to compact reply body.
 */
#include "tests/fakes/FakeSpotifyCatalogue.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tw::test {

QHash<QString, QByteArray> standInCatalogue()
{
    QFile file(QStringLiteral(TONEWICK_SOURCE_DIR "/tests/fakes/spotify_catalogue.json"));
    QHash<QString, QByteArray> replies;
    // Without the file the table is empty, not an error.
    if (!file.open(QIODevice::ReadOnly))
        return replies;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        // A plain string or number becomes an empty object, so its path answers {}.
        replies.insert(it.key(), value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return replies;
}

} // namespace tw::test
