#pragma once
// Reading Spotify's JSON replies: keys matched exactly, required, optional and lenient fields,
// 64-bit whole numbers, and one error that says where a reply broke its shape.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace tw {

// A reply, or a part of one, that does not have the shape its record needs.
class SpotifyDecodingError : public std::exception {
public:
    SpotifyDecodingError(QString path, QString problem);

    // Where it broke, as keys and list positions ("items[2].album.images[0].url"); empty for
    // the reply as a whole.
    const QString &path() const { return path_; }
    // What broke there ("is missing", "is not a whole number").
    const QString &problem() const { return problem_; }
    // The sentence shown to the user.
    QString message() const;
    const char *what() const noexcept override { return what_.c_str(); }

private:
    QString path_;
    QString problem_;
    std::string what_;
};

class SpotifyJsonNode;

// How one type is read from a JSON value. Records provide `static T fromJson(const
// SpotifyJsonNode &)`; texts, whole numbers, flags and lists are read here.
template <class T>
struct SpotifyJsonCodec {
    static T decode(const SpotifyJsonNode &node) { return T::fromJson(node); }
};

// One JSON value of a reply with the place it was found.
class SpotifyJsonNode {
public:
    explicit SpotifyJsonNode(QJsonValue value, QString path = {});

    const QJsonValue &value() const { return value_; }
    const QString &path() const { return path_; }
    // A missing key or a null.
    bool isAbsent() const { return value_.isUndefined() || value_.isNull(); }

    [[noreturn]] void fail(const QString &problem) const;
    QJsonObject object() const; // fails unless the value is an object
    QJsonArray array() const;   // fails unless the value is a list

    // The value under key of this object (which must be an object).
    SpotifyJsonNode child(const char *key) const;
    SpotifyJsonNode element(const QJsonArray &array, qsizetype index) const;

    template <class T>
    T as() const
    {
        return SpotifyJsonCodec<T>::decode(*this);
    }
    // Present with a value of the type; a missing key or a null fails.
    template <class T>
    T required(const char *key) const
    {
        const SpotifyJsonNode node = child(key);
        if (node.value_.isUndefined())
            node.fail(QStringLiteral("is missing"));
        if (node.value_.isNull())
            node.fail(QStringLiteral("is null"));
        return node.as<T>();
    }
    // A missing key or a null gives none; a value of another type fails.
    template <class T>
    std::optional<T> optional(const char *key) const
    {
        const SpotifyJsonNode node = child(key);
        if (node.isAbsent())
            return std::nullopt;
        return node.as<T>();
    }
    // Any failure gives none.
    template <class T>
    std::optional<T> lenient(const char *key) const
    {
        try {
            return optional<T>(key);
        } catch (const SpotifyDecodingError &) {
            return std::nullopt;
        }
    }

private:
    QJsonValue value_;
    QString path_;
};

template <>
struct SpotifyJsonCodec<QString> {
    static QString decode(const SpotifyJsonNode &node);
};

// A whole number of at most 2^53 either way (beyond that a JSON number is no longer exact).
template <>
struct SpotifyJsonCodec<qint64> {
    static qint64 decode(const SpotifyJsonNode &node);
};

template <>
struct SpotifyJsonCodec<bool> {
    static bool decode(const SpotifyJsonNode &node);
};

// Every element must decode.
template <class T>
struct SpotifyJsonCodec<QList<T>> {
    static QList<T> decode(const SpotifyJsonNode &node)
    {
        const QJsonArray array = node.array();
        QList<T> out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i)
            out.append(node.element(array, i).template as<T>());
        return out;
    }
};

// The JSON value of a reply body: any JSON value (a bare number or text too). Throws
// SpotifyDecodingError when the bytes are not JSON.
QJsonValue parseSpotifyJson(const QByteArray &body);

// Reads T from a reply body. Throws SpotifyDecodingError.
template <class T>
T decodeSpotifyJson(const QByteArray &body)
{
    return SpotifyJsonNode(parseSpotifyJson(body)).as<T>();
}

} // namespace tw
