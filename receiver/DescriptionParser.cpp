/*
 * Turns a device description into a display name and a host, or into nothing when the device does
 * not qualify. One streaming pass gathers element texts into two maps, split by namespace.
 * parseDescription then tests maker, control path and base URL in turn before it picks the name.
 * The maps are read only after the pass has succeeded, since a refused document can leave them
 * partly filled.
 */
#include "receiver/DescriptionParser.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace tw {
namespace {

const QString kControlURL = QStringLiteral("/YamahaExtendedControl/v1/");

} // namespace

bool DescriptionParser::parse(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(true);
    QString text;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return false;
        case QXmlStreamReader::StartElement:
            // Clearing at start tags as well as at end tags keeps a parent's leading text out of
            // its child and a child's text out of its parent.
            text.clear();
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isCDATA())
                text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            const QString value = text.trimmed();
            if (reader.namespaceUri() == kYamahaDeviceNamespace)
                yamahaValues_.insert(reader.name().toString(), value);
            else
                values_.insert(reader.name().toString(), value);
            text.clear();
            break;
        }
        default:
            break;
        }
    }
    return !reader.hasError();
}

std::optional<std::pair<QString, QString>> parseDescription(const QByteArray &bytes)
{
    DescriptionParser parser;
    if (!parser.parse(bytes))
        return std::nullopt;
    // A lower-cased substring test, so a longer company name passes too; a missing element yields
    // an empty string and fails.
    if (!parser.values().value(QStringLiteral("manufacturer")).toLower().contains(QLatin1String("yamaha")))
        return std::nullopt;
    const auto control = parser.yamahaValues().constFind(QStringLiteral("X_yxcControlURL"));
    if (control == parser.yamahaValues().constEnd() || *control != kControlURL)
        return std::nullopt;
    const auto base = parser.yamahaValues().constFind(QStringLiteral("X_URLBase"));
    if (base == parser.yamahaValues().constEnd())
        return std::nullopt;
    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    const QUrl url(*base, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
        return std::nullopt;
    // An IPv6 literal keeps its brackets so that it can stand in a URL again.
    const QString host = url.host().contains(QLatin1Char(':'))
        ? QLatin1Char('[') + url.host() + QLatin1Char(']')
        : url.host();
    const auto friendly = parser.values().constFind(QStringLiteral("friendlyName"));
    const QString name = friendly != parser.values().constEnd() ? *friendly : host;
    return std::make_pair(name, host);
}

} // namespace tw
