/*
 * Parses a reply body into a QJsonValue and reads typed values from nodes that carry their own
 * path. Each child or element extends that path, so a failed read throws a SpotifyDecodingError
 * naming the spot.
 */
#include "spotify/SpotifyJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace tw {

namespace {
// The largest magnitude a JSON number (a double) holds as an exact whole number.
constexpr double kLargestExactWhole = 9007199254740992.0; // 2^53
} // namespace

// what_ is built by message(), which reads path_ and problem_, so those two must stay declared
// before it.
SpotifyDecodingError::SpotifyDecodingError(QString path, QString problem)
    : path_(std::move(path)), problem_(std::move(problem)), what_(message().toStdString())
{
}

QString SpotifyDecodingError::message() const
{
    const QString subject = path_.isEmpty() ? QStringLiteral("the reply")
                                            : QStringLiteral("'%1'").arg(path_);
    return QStringLiteral("Spotify's reply could not be read: %1 %2.").arg(subject, problem_);
}

SpotifyJsonNode::SpotifyJsonNode(QJsonValue value, QString path)
    : value_(std::move(value)), path_(std::move(path))
{
}

void SpotifyJsonNode::fail(const QString &problem) const
{
    throw SpotifyDecodingError(path_, problem);
}

QJsonObject SpotifyJsonNode::object() const
{
    if (!value_.isObject())
        fail(QStringLiteral("is not an object"));
    return value_.toObject();
}

QJsonArray SpotifyJsonNode::array() const
{
    if (!value_.isArray())
        fail(QStringLiteral("is not a list"));
    return value_.toArray();
}

SpotifyJsonNode SpotifyJsonNode::child(const char *key) const
{
    // A missing key yields an undefined value rather than a failure here, which lets the callers
    // tell it from a null. Key "album" under "items[2]" gets the path "items[2].album".
    const QString name = QString::fromLatin1(key);
    return SpotifyJsonNode(object().value(name),
                           path_.isEmpty() ? name : path_ + QLatin1Char('.') + name);
}

SpotifyJsonNode SpotifyJsonNode::element(const QJsonArray &array, qsizetype index) const
{
    return SpotifyJsonNode(array.at(index), path_ + QStringLiteral("[%1]").arg(index));
}

QString SpotifyJsonCodec<QString>::decode(const SpotifyJsonNode &node)
{
    if (!node.value().isString())
        node.fail(QStringLiteral("is not a text"));
    return node.value().toString();
}

qint64 SpotifyJsonCodec<qint64>::decode(const SpotifyJsonNode &node)
{
    const QJsonValue &value = node.value();
    if (!value.isDouble())
        node.fail(QStringLiteral("is not a number"));
    const double number = value.toDouble();
    // The finite and whole checks come before the cast below: 3.0 passes as 3, while 1.5 fails.
    if (!std::isfinite(number) || number != std::trunc(number)
        || std::fabs(number) > kLargestExactWhole)
        node.fail(QStringLiteral("is not a whole number"));
    // The smallest qint64 serves as the mark for "no exact integer". It can't be a real value
    // here, because its magnitude, 2^63, has already failed the range check.
    const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
    return exact != std::numeric_limits<qint64>::min() ? exact : static_cast<qint64>(number);
}

bool SpotifyJsonCodec<bool>::decode(const SpotifyJsonNode &node)
{
    if (!node.value().isBool())
        node.fail(QStringLiteral("is not true or false"));
    return node.value().toBool();
}

QJsonValue parseSpotifyJson(const QByteArray &body)
{
    // The document parser takes only an object or a list at the top; inside a list of one
    // element any JSON value reads, and a body of two values shows as a list of two.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    // An empty body becomes "[]", which parses but holds no element, so the size check rejects it
    // too.
    if (error.error != QJsonParseError::NoError || !document.isArray()
        || document.array().size() != 1)
        throw SpotifyDecodingError({}, QStringLiteral("is not JSON"));
    return document.array().first();
}

} // namespace tw
