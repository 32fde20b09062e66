#pragma once
// The receiver's HTTP JSON control interface, for one host: one GET per command with a short
// time-out, no retries, a check of the HTTP status and of "response_code" on every reply,
// read-only mode enforced before any traffic, and a bound on the requests on the wire at once.
// Requests beyond the bound wait for their turn: commands ahead of reads, in the order they
// came (but a read that has waited long goes before the commands that came after it), and a
// read joins a like read that is still waiting (never one already on the wire). A command for
// a setting (zone and command; a zone's volume in either form is one setting) waits until the
// one before it for that setting is answered, so the receiver takes them in the order they were
// given. A command the receiver has not answered within the bound of a request stays on the
// wire, and keeps its setting's turn, until the receiver answers it or the connection ends (a
// receiver still busy with it carries it out afterwards); its caller hears at the bound that it
// was sent and not answered.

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

// Bound of every command, fetch and registration, from writing it to the last byte.
inline constexpr std::chrono::milliseconds kReceiverRequestTimeout{4000};
// Bound of the wait for a command's late answer, during which it keeps its setting's turn.
inline constexpr std::chrono::milliseconds kReceiverLateAnswerBound{30000};
// Bound of a request's wait for its turn on the wire; after it, the request is not sent.
inline constexpr std::chrono::milliseconds kReceiverTurnWait{3000};
// Largest reply body read from the control interface.
inline constexpr qint64 kMaxReceiverReplyBytes = 2 * 1024 * 1024;
// Album art comes from wherever the receiver points; it gets its own bounds.
inline constexpr std::chrono::milliseconds kAlbumArtTimeout{10000};
inline constexpr qint64 kMaxAlbumArtBytes = 4 * 1024 * 1024;
// Requests of one client on the wire at once; more wait their turn.
inline constexpr int kMaxReceiverRequestsInFlight = 4;
// A read waiting this long for its turn goes before commands that came after it.
inline constexpr std::chrono::milliseconds kReceiverReadPatience = kReceiverTurnWait / 2;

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
    // The check runs once the command has its turn, right before it is written.
    QCoro::Task<QByteArray> fetchDataChecked(YXCCommand command, WriteCheck check) override;
    QCoro::Task<YXCCommand> sendChecked(YXCCommand command, WriteCheck check) override;
    QCoro::Task<void> subscribe(quint16 port) override;
    // Throws the TransportError of an art request to the receiver's own address that got no
    // answer; any other failure gives no image.
    QCoro::Task<std::optional<QImage>> albumArt(QString path) override;
    // Shared by the client's copies.
    void setLeaveGuard(LeaveGuard guard) override;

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
    // Whether a URL is on the receiver's own address (host and port of the control interface).
    bool isOwnAddress(const QUrl &url) const;
    // The turns of this client's requests (shared by its copies).
    const TaskSlots &requestSlots() const;
    // Reads waiting for their turn that a like read would join.
    int joinableReads() const;

private:
    struct RequestQueue;
    // A command as it was written, and the reply's checked body.
    struct Written {
        YXCCommand command;
        QByteArray body;
    };

    // Each operation works on a copy of the client, taken before its first wait: a caller off
    // the main thread may drop the client while the operation moves there.
    static QCoro::Task<Written> perform(YXCClient client, YXCCommand command, std::optional<quint16> eventPort,
                                        WriteCheck check);
    static QCoro::Task<Written> writeInTurn(YXCClient client, YXCCommand command, std::optional<quint16> eventPort,
                                            WriteCheck check, QString joinKey);

    QString host_;
    bool readOnly_;
    QPointer<QNetworkAccessManager> session_;
    std::shared_ptr<RequestQueue> queue_;
};

} // namespace tw
