/*
 * Builds, reads and compares JSON values. Each factory starts from a null value and sets the type
 * together with its one payload; the others keep their defaults, which is what a reader for the
 * wrong type returns.
 */
#include "ReceiverAPI/JSONValue.h"

#include <QList>

namespace tw {

JSONValue JSONValue::string(QString value)
{
    JSONValue v;
    v.type_ = Type::String;
    v.string_ = std::move(value);
    return v;
}

JSONValue JSONValue::number(double value)
{
    JSONValue v;
    v.type_ = Type::Number;
    v.number_ = value;
    return v;
}

JSONValue JSONValue::boolean(bool value)
{
    JSONValue v;
    v.type_ = Type::Bool;
    v.bool_ = value;
    return v;
}

JSONValue JSONValue::array(Array elements)
{
    JSONValue v;
    v.type_ = Type::Array;
    // The elements are shared and const, so copying a JSONValue does not copy the array, and no
    // copy can change another's contents.
    v.array_ = std::make_shared<const Array>(std::move(elements));
    return v;
}

JSONValue JSONValue::object(Object members)
{
    JSONValue v;
    v.type_ = Type::Object;
    v.object_ = std::make_shared<const Object>(std::move(members));
    return v;
}

JSONValue JSONValue::strings(const QList<QString> &values)
{
    Array elements;
    elements.reserve(values.size());
    for (const QString &value : values)
        elements.push_back(string(value));
    return array(std::move(elements));
}

// Other types have no array pointer, so a static empty one gives the returned reference something
// lasting to refer to.
const JSONValue::Array &JSONValue::toArray() const
{
    static const Array empty;
    return array_ ? *array_ : empty;
}

const JSONValue::Object &JSONValue::toObject() const
{
    static const Object empty;
    return object_ ? *object_ : empty;
}

bool JSONValue::operator==(const JSONValue &other) const
{
    if (type_ != other.type_)
        return false;
    switch (type_) {
    case Type::String:
        return string_ == other.string_;
    case Type::Number:
        return number_ == other.number_;
    case Type::Bool:
        return bool_ == other.bool_;
    case Type::Array:
        // Compares element by element through this same operator, so nested values are covered.
        return toArray() == other.toArray();
    case Type::Object:
        return toObject() == other.toObject();
    case Type::Null:
        return true;
    }
    return false;
}

} // namespace tw
