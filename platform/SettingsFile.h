#pragma once
// SettingsFile: one settings file of the user's (an INI file as QSettings reads and writes it),
// read once when it is opened and written back key by key. Only a regular file, or a link to
// one (a user's dotfiles), counts: anything else at the path is refused when it is opened, so a
// FIFO or a device there never holds up the program. The file is written only when a value
// really changes, through the link, with every write, the sync and the rename checked: a write
// that fails leaves the file, and the value read here, as they were. A key whose change could
// not be written is remembered until a later change of that key is written.

#include "platform/FileStamp.h"
#include "platform/IniText.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace tw {

class SettingsFile {
public:
    // The largest settings file read: a real one takes a few hundred bytes.
    static constexpr qint64 kLargestFile = qint64(1) << 20;

    // Reads the file at `path` (none there reads as no keys). Null, with the reason in `error`
    // when given ("/path is a FIFO, not a regular file"), when something else is there or it
    // cannot be read.
    static std::unique_ptr<SettingsFile> open(const QString &path, QString *error = nullptr);

    const QString &fileName() const { return path_; }

    QVariant value(const QString &key, const QVariant &fallback = QVariant()) const;
    bool contains(const QString &key) const { return text_.contains(key); }

    // Stores a top-level key and writes the file, unless it holds that value already. None, or
    // the reason the file could not be written (the value then stays as it was).
    [[nodiscard]] std::optional<QString> setValue(const QString &key, const QVariant &value);
    [[nodiscard]] std::optional<QString> remove(const QString &key);

    // A key whose latest change could not be written, and why: the file holds another value
    // than the one asked for.
    struct Unsaved {
        QString key;
        QString reason;
        friend bool operator==(const Unsaved &, const Unsaved &) = default;
    };
    // The keys not saved as asked, in the order they first failed.
    const QList<Unsaved> &unsaved() const { return unsaved_; }
    bool isSaved(const QString &key) const;

private:
    explicit SettingsFile(QString path) : path_(std::move(path)) {}
    // Sets (or, with none, removes) the key and writes the file unless its text stays the same.
    // Another program's edits of other keys since the file was read are kept.
    std::optional<QString> write(const QString &key, const std::optional<QVariant> &value);
    // Notes what became of a change of the key; gives `failure` back.
    std::optional<QString> noteOutcome(const QString &key, std::optional<QString> failure);

    const QString path_;
    IniText text_;
    FileStamp stamp_; // the file as it was when text_ was read or written
    QList<Unsaved> unsaved_;
};

} // namespace tw
