#pragma once
// The receiver's HTTP JSON control interface, for one host: one GET per command with a short
// time-out, no retries, a check of the HTTP status and of "response_code" on every reply,
// read-only mode enforced before any traffic, and a bound on the requests on the wire at once.

#include "platform/TaskSlots.h"
#include "receiver/BoundedGet.h"
#include "receiver/ReceiverTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>


namespace tw {

// Bound of every command, fetch and registration, from sending to the last byte.
inline constexpr std::chrono::milliseconds kReceiverRequestTimeout{4000};
// Largest reply body read from the control interface.
inline constexpr qint64 kMaxReceiverReplyBytes = 2 * 1024 * 1024;
// Album art comes from wherever the receiver points; it gets its own bounds.
inline constexpr std::chrono::milliseconds kAlbumArtTimeout{10000};
inline constexpr qint64 kMaxAlbumArtBytes = 4 * 1024 * 1024;
// Requests of one client on the wire at once; more wait their turn within their time-out.
inline constexpr int kMaxReceiverRequestsInFlight = 4;

class YXCClient final : public ReceiverTransport {
public:
    // host: a name or an address, optionally with ":port"; spaces and tabs around it are
    // dropped. A bad host shows itself on the first request.
    YXCClient(QString host, bool isReadOnly,
              QNetworkAccessManager *session = sharedReceiverSession());

    const QString &host() const { return host_; }
    bool isReadOnly() const override { return readOnly_; }

    QCoro::Task<QByteArray> fetchData(YXCCommand command) override;
    QCoro::Task<void> send(YXCCommand command) override;
    QCoro::Task<void> subscribe(quint16 port) override;
    QCoro::Task<std::optional<QImage>> albumArt(QString path) override;

    // "http://<host>/YamahaExtendedControl/v1/"; absent when the host cannot form it.
    std::optional<QUrl> baseURL() const;
    // The same for any host, taken as given (no blanks dropped).
    static std::optional<QUrl> baseURLFor(const QString &host);
    // The command's URL below a valid base URL.
    static QUrl url(const QUrl &base, const YXCCommand &command);
    // The request of a command; with an event port it carries the push-event registration.
    // Throws YXCError (invalidHost, readOnlyBlocked).
    QNetworkRequest request(const YXCCommand &command, std::optional<quint16> eventPort) const;
    // Where the album art of a play-info value is; absent for an empty or unusable value.
    std::optional<QUrl> artworkURL(const QString &path) const;
    // The turns of this client's requests (shared by its copies).
    const TaskSlots &requestSlots() const { return *slots_; }

private:
    QString host_;
    bool readOnly_;
    QPointer<QNetworkAccessManager> session_;
    std::shared_ptr<TaskSlots> slots_;
};

} // namespace tw
