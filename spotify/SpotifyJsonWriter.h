#pragma once
// Writing Spotify records as JSON under the keys they are read from: an absent optional field
// is left out, never written as null.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <type_traits>

namespace tw::spotifyjson {

template <class T>
QJsonValue toJson(const T &value)
{
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, bool>
                  || std::is_same_v<T, qint64>)
        return QJsonValue(value);
    else
        return value.toJson();
}

template <class T>
QJsonValue toJson(const QList<T> &values)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(toJson(value));
    return array;
}

template <class T>
void put(QJsonObject &object, const char *key, const T &value)
{
    object.insert(QString::fromLatin1(key), toJson(value));
}

template <class T>
void put(QJsonObject &object, const char *key, const std::optional<T> &value)
{
    if (value)
        put(object, key, *value);
}

} // namespace tw::spotifyjson
