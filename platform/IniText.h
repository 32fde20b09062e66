#pragma once
// IniText: the text of an INI settings file in the layout Qt's QSettings reads and writes
// (top-level keys in the "[General]" section, other sections as "section/key", values escaped
// and quoted as QSettings does), held line by line. Changing a key edits its own line and
// leaves every other line as the user or another program wrote it, line ends included.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace tw {

class IniText {
public:
    IniText() = default;
    explicit IniText(const QByteArray &text);

    // The value of a key ("name" at the top level, "section/name" in a section): a string, a
    // list of strings (a value with commas outside quotes), a byte array ("@ByteArray(…)") or
    // invalid (absent, "@Invalid()").
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const { return values_.contains(key); }

    // Sets or removes a top-level key. A bool, a number or a string is written as QSettings
    // writes it.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    QByteArray text() const;

private:
    void index();

    QList<QByteArray> lines_;
    QHash<QString, QVariant> values_;
    QHash<QString, qsizetype> topLevelLines_; // the line of each top-level key
    bool carriageReturns_ = false;             // the file's lines end in "\r\n"
    bool byteOrderMark_ = false;               // the file starts with UTF-8's byte order mark
};

} // namespace tw
