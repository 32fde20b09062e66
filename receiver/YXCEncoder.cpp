/*
 * Writes a model as JSON by running the same detail::describe field lists that the decoder reads
 * with, but with a FieldWriter in place of the FieldReader. encodeObject calls toJson, which makes
 * a writer for the model, lets it collect the fields and returns its object; nested models and
 * lists go through toJson again. The writer offers methods of the same names as the reader, so a
 * method added to one for use in the field lists is needed in the other.
 */
#include "receiver/YXCEncoder.h"

#include "receiver/YXCDecoder.h"
#include "receiver/detail/ModelFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace tw {

namespace {

// These four overloads need an exact type. An int, for instance, would match the model template
// better and be taken for a model.
QJsonValue toJson(qint64 value) { return QJsonValue(value); }
QJsonValue toJson(double value) { return QJsonValue(value); }
QJsonValue toJson(bool value) { return QJsonValue(value); }
QJsonValue toJson(const QString &value) { return QJsonValue(value); }
// Declared ahead because lists hold models and models hold lists, so each template calls the
// other.
template <class T>
QJsonValue toJson(const QList<T> &values);
template <class T>
QJsonValue toJson(const T &model);

// Writes each present field under its snake_case key.
class FieldWriter {
public:
    // An absent value leaves its key out instead of writing null.
    template <class T>
    void plain(const char *name, const std::optional<T> &value)
    {
        if (value)
            put(name, toJson(*value));
    }
    template <class T>
    void required(const char *name, const T &value)
    {
        put(name, toJson(value));
    }
    // An empty list is still written, as [].
    template <class T>
    void lossy(const char *name, const QList<T> &values)
    {
        put(name, toJson(values));
    }
    template <class T>
    void lossy(const char *name, const std::optional<QList<T>> &values)
    {
        plain(name, values);
    }
    // Leaving the key out when there is no list lets the decoder tell that apart from an empty
    // list, which is written as [].
    template <class T>
    void lossyIfPresent(const char *name, const std::optional<QList<T>> &values)
    {
        plain(name, values);
    }

    QJsonObject object;

private:
    void put(const char *name, const QJsonValue &value)
    {
        object.insert(YXCDecoder::snakeCase(QString::fromLatin1(name)), value);
    }
};

template <class T>
QJsonValue toJson(const QList<T> &values)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(toJson(value));
    return array;
}

template <class T>
QJsonValue toJson(const T &model)
{
    FieldWriter writer;
    // describe also serves the reader, which fills the model, so it is given a non-const
    // reference. The writer's own methods take their values as const.
    detail::describe(writer, const_cast<T &>(model));
    return writer.object;
}

} // namespace

template <typename T>
QJsonObject YXCEncoder::encodeObject(const T &value)
{
    return toJson(value).toObject();
}

template <typename T>
QByteArray YXCEncoder::encode(const T &value)
{
    // QJsonObject keeps its keys sorted, so the text follows key order and not the order of the
    // field list.
    return QJsonDocument(encodeObject(value)).toJson(QJsonDocument::Compact);
}

// Instantiates both templates for one type; a model without a line below cannot be encoded from
// other source files.
#define TW_YXC_ENCODABLE(Type)                                                                     \
    template QJsonObject YXCEncoder::encodeObject<Type>(const Type &);                             \
    template QByteArray YXCEncoder::encode<Type>(const Type &);

TW_YXC_ENCODABLE(DeviceInfo)
TW_YXC_ENCODABLE(ZoneStatus)
TW_YXC_ENCODABLE(ToneControl)
TW_YXC_ENCODABLE(ActualVolume)
TW_YXC_ENCODABLE(PlayInfo)
TW_YXC_ENCODABLE(NameText)
TW_YXC_ENCODABLE(IDText)
TW_YXC_ENCODABLE(Features)
TW_YXC_ENCODABLE(SystemFeatures)
TW_YXC_ENCODABLE(InputFeature)
TW_YXC_ENCODABLE(ZoneFeatures)
TW_YXC_ENCODABLE(RangeStep)
TW_YXC_ENCODABLE(NetworkStatus)
TW_YXC_ENCODABLE(SignalInfo)

#undef TW_YXC_ENCODABLE

} // namespace tw
