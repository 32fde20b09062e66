#pragma once
// The one decoder of receiver replies: snake_case JSON keys to model fields, tolerant where
// receivers differ (lossy lists, an unreadable "system" part), strict elsewhere, with a short
// message naming the key path of whatever could not be read.

#include "receiver/YXCError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>

namespace tw {

// Thrown by YXCDecoder::decode when a reply cannot be read as the requested model.
class YXCDecodingError : public std::exception {
public:
    enum class Kind {
        missing,      // a required key is missing
        null,         // a required value is null
        typeMismatch, // a value has the wrong JSON type
        corrupt,      // not JSON at all, or a value that does not fit its field
    };

    // codingPath: the field names (camel case) down to the failing position; for `missing`
    // it ends with the missing key.
    YXCDecodingError(Kind kind, QStringList codingPath);

    Kind kind() const { return kind_; }
    const QStringList &codingPath() const { return codingPath_; }
    // "missing 'a.b'", "null 'a.b'", "invalid 'a.b'" or "invalid JSON at 'a.b'".
    QString message() const;
    const char *what() const noexcept override { return what_.c_str(); }

private:
    Kind kind_;
    QStringList codingPath_;
    std::string what_;
};

class YXCDecoder {
public:
    // The part every reply shares; the client reads it before anything else.
    struct Envelope {
        qint64 responseCode = 0; // required
    };

    // Reads T from a JSON document. Throws YXCDecodingError. Available for DeviceInfo,
    // ZoneStatus, PlayInfo, NameText, Features, NetworkStatus, SignalInfo and Envelope.
    template <typename T>
    static T decode(const QByteArray &data);

    // YXCError::unreadable(path, error.message()).
    static YXCError readError(const YXCDecodingError &error, const QString &path);
    // A decoding error becomes YXCError::unreadable(path, message); any other is returned
    // unchanged.
    static std::exception_ptr readError(std::exception_ptr error, const QString &path);

    // The keys of a coding path in receiver spelling joined by "." (toneControl, bass gives
    // "tone_control.bass").
    static QString keyPath(const QStringList &codingPath);
    // One field name in receiver spelling ("surroundAi" gives "surround_ai").
    static QString snakeCase(const QString &fieldName);
    // The field name a JSON key reaches ("tone_control" gives "toneControl").
    static QString fieldNameForKey(const QString &jsonKey);
};

} // namespace tw
