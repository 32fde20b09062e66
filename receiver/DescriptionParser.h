#pragma once
// Reads a UPnP device description: the text of every element by local name, Yamaha's own
// elements apart. Refuses documents with a DTD (no entity of any kind is expanded).

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <utility>

namespace tw {

inline const QString kYamahaDeviceNamespace = QStringLiteral("urn:schemas-yamaha-com:device-1-0");

class DescriptionParser {
public:
    // False when the bytes are not well-formed XML or carry a DTD.
    bool parse(const QByteArray &bytes);

    // Trimmed text of every element outside the Yamaha namespace, by local name (the last
    // occurrence wins); container elements hold the text after their last child.
    const QHash<QString, QString> &values() const { return values_; }
    const QHash<QString, QString> &yamahaValues() const { return yamahaValues_; }

private:
    QHash<QString, QString> values_;
    QHash<QString, QString> yamahaValues_;
};

// The display name and the host of a Yamaha receiver offering the HTTP JSON control
// interface; absent for anything else.
std::optional<std::pair<QString, QString>> parseDescription(const QByteArray &bytes);

} // namespace tw
