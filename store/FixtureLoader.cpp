#include "store/FixtureLoader.h"

#include <QFile>

#include <cstdlib>

// The fixtures live in this static library; their resource must be registered explicitly.
static void registerFixtureResources()
{
    Q_INIT_RESOURCE(fixtures);
}

namespace tw {

QByteArray fixtureData(const QString &name)
{
    static const bool registered = (registerFixtureResources(), true);
    Q_UNUSED(registered);
    QFile file(QString::fromLatin1(kFixtureResourcePrefix) + name + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Missing fixture %s.json", qPrintable(name));
    return file.readAll();
}

void fixtureDoesNotDecode(const QString &name, const QString &description)
{
    qFatal("Fixture %s.json does not decode: %s", qPrintable(name), qPrintable(description));
    std::abort();
}

} // namespace tw
