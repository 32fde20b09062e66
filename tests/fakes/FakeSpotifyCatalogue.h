#pragma once
// The stand-in Web API's replies to GET requests, by path, from tests/fakes/spotify_catalogue.json.
#include <QByteArray>
#include <QHash>
#include <QString>

namespace tw::test {

QHash<QString, QByteArray> standInCatalogue();

} // namespace tw::test
