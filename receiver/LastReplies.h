#pragma once
// The last reply read for each command path, as bytes and as the value read from them. A
// receiver answers a repeated read (a status poll, the local API's status) with the same bytes
// while nothing changed; those are not read again.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <utility>

namespace tw {

template <typename T>
class LastReplies {
public:
    // The value read last time from exactly these bytes for path, if any.
    const T *find(const QString &path, const QByteArray &data) const
    {
        const auto found = replies_.constFind(path);
        return found != replies_.cend() && found->first == data ? &found->second : nullptr;
    }

    void keep(const QString &path, const QByteArray &data, const T &value)
    {
        if (replies_.size() >= kPaths && !replies_.contains(path))
            replies_.clear(); // paths are a small closed set; this only bounds the unexpected
        replies_.insert(path, {data, value});
    }

private:
    static constexpr qsizetype kPaths = 32;
    QHash<QString, std::pair<QByteArray, T>> replies_;
};

} // namespace tw
