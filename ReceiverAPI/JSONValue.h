#pragma once
// JSONValue: a JSON value as the API builds its object replies and reads request bodies.

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace tw {

class JSONValue {
public:
    enum class Type { String, Number, Bool, Array, Object, Null };
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>; // keys in ascending order

    JSONValue() = default; // null
    static JSONValue string(QString value);
    static JSONValue number(double value);
    static JSONValue boolean(bool value);
    static JSONValue array(Array elements);
    static JSONValue object(Object members);
    static JSONValue null() { return {}; }
    static JSONValue strings(const QList<QString> &values);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isString() const { return type_ == Type::String; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }

    // Payload readers; each answers an empty value for another type.
    const QString &toString() const { return string_; }
    double toNumber() const { return number_; }
    bool toBool() const { return bool_; }
    const Array &toArray() const;
    const Object &toObject() const;

    // Deep equality; numbers compare numerically (a not-a-number value equals nothing).
    bool operator==(const JSONValue &other) const;

private:
    Type type_ = Type::Null;
    QString string_;
    double number_ = 0;
    bool bool_ = false;
    std::shared_ptr<const Array> array_;
    std::shared_ptr<const Object> object_;
};

} // namespace tw
