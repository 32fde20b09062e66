/*
 * Keeps a parsed copy of the settings file in memory together with a stamp of the file it came
 * from. Reads are answered from that copy; a change goes through write(), which rereads the file
 * if its stamp has moved, edits a copy and replaces the file when the text differs. noteOutcome()
 * then records or clears the key's failure.
 */
#include "platform/SettingsFile.h"

#include "platform/NoFollowWrite.h"
#include "platform/RegularFile.h"
#include "platform/StandardPaths.h"

#include <QFileInfo>

#include <algorithm>

namespace tw {
namespace {

// The text of the file at `path`, or the reason it cannot be had.
std::optional<IniText> readText(const QString &path, QString &error)
{
    const RegularFileRead read = readRegularFile(path, SettingsFile::kLargestFile);
    if (read.result == RegularFileRead::Result::failed) {
        error = read.error;
        return std::nullopt;
    }
    // A missing file gets here too, with empty bytes, and so parses as empty text.
    return IniText(read.bytes);
}

} // namespace

std::unique_ptr<SettingsFile> SettingsFile::open(const QString &path, QString *error)
{
    std::unique_ptr<SettingsFile> file(new SettingsFile(path));
    // Stamped before reading: if the file changes in between, the stamp no longer matches and the
    // next write rereads it.
    file->stamp_ = fileStamp(path);
    QString reason;
    std::optional<IniText> text = readText(path, reason);
    if (!text) {
        if (error)
            *error = reason;
        return nullptr;
    }
    file->text_ = std::move(*text);
    return file;
}

QVariant SettingsFile::value(const QString &key, const QVariant &fallback) const
{
    return text_.contains(key) ? text_.value(key) : fallback;
}

std::optional<QString> SettingsFile::setValue(const QString &key, const QVariant &value)
{
    return noteOutcome(key, write(key, value));
}

std::optional<QString> SettingsFile::remove(const QString &key)
{
    return noteOutcome(key, write(key, std::nullopt));
}

bool SettingsFile::isSaved(const QString &key) const
{
    return std::none_of(unsaved_.cbegin(), unsaved_.cend(), [&key](const Unsaved &entry) { return entry.key == key; });
}

// Holds at most one entry per key: a repeated failure updates the reason in place, keeping the
// key's position, and a success erases the entry.
std::optional<QString> SettingsFile::noteOutcome(const QString &key, std::optional<QString> failure)
{
    const auto entry =
        std::find_if(unsaved_.begin(), unsaved_.end(), [&key](const Unsaved &unsaved) { return unsaved.key == key; });
    if (!failure) {
        if (entry != unsaved_.end())
            unsaved_.erase(entry);
    } else if (entry != unsaved_.end()) {
        entry->reason = *failure;
    } else {
        unsaved_.append(Unsaved{key, *failure});
    }
    return failure;
}

std::optional<QString> SettingsFile::write(const QString &key, const std::optional<QVariant> &value)
{
    // Edits are made on a copy, so the early returns below leave text_ and stamp_ untouched.
    IniText next = text_;
    const FileStamp now = fileStamp(path_);
    if (now != stamp_) {
        QString reason;
        std::optional<IniText> onDisk = readText(path_, reason);
        if (!onDisk)
            return reason;
        next = std::move(*onDisk);
    }
    const QByteArray before = next.text();
    if (value)
        next.setValue(key, *value);
    else
        next.remove(key);
    const QByteArray after = next.text();
    // Equal text skips the disk write but still counts as success, which clears an earlier failure
    // of this key.
    if (after != before) {
        if (const std::optional<QString> failure = makeUserFolders(QFileInfo(path_).absolutePath()))
            return failure;
        if (const std::optional<QString> failure = replaceRegularFile(path_, after, kPrivateFileMode))
            return failure;
    }
    // Also adopts edits picked up by the reread, even when nothing was written.
    text_ = std::move(next);
    stamp_ = fileStamp(path_);
    return std::nullopt;
}

} // namespace tw
