#include "receiver/YXCClient.h"

#include "platform/Detached.h"
#include "platform/ImageDecoding.h"
#include "platform/Outcome.h"
#include "platform/RunOn.h"
#include "platform/SharedOutcome.h"
#include "platform/UnicodeText.h"
#include "receiver/ReceiverLogging.h"

#include <QHash>

namespace tw {
namespace {

const QString kControlPath = QStringLiteral("/YamahaExtendedControl/v1/");
// Album art is shown in the now-playing tile: 138 points, under 700 pixels even on a
// full-screen window of a 4K screen at pixel ratio 2. It is decoded no larger than this box,
// and its decoding may take at most this many megabytes.
constexpr ImageDecodeLimits kAlbumArtDecoding{QSize(1024, 1024), 1024 * 1024, 64};

// Checks a reply of the control interface; answers its body.
QByteArray checkedBody(const GetReply &reply, const QString &path)
{
    if (reply.status < 200 || reply.status > 299)
        throw YXCError::http(reply.status);
    YXCDecoder::Envelope envelope;
    try {
        envelope = YXCDecoder::decode<YXCDecoder::Envelope>(reply.body);
    } catch (const YXCDecodingError &error) {
        throw YXCDecoder::readError(error, path);
    }
    if (envelope.responseCode != 0)
        throw YXCError::responseCode(envelope.responseCode, path);
    return reply.body;
}

} // namespace

// The requests of one client, shared by its copies: the turns on the wire, the reads that
// wait for a turn, by URL, with the reply they will share, the last command of each setting
// until it is off the wire (one settled counts as none; volume commands by zone), and the guard
// of every request.
struct YXCClient::RequestQueue {
    TaskSlots turns{kMaxReceiverRequestsInFlight, kReceiverReadPatience};
    QHash<QString, SharedOutcome<QByteArray>> waitingReads;
    QHash<QString, SharedOutcome<bool>> unansweredCommands;
    LeaveGuard guard;
};

namespace {

// Holds the place of one command of a setting until that command is off the wire: the next
// command of the setting goes out only once this one is answered or has failed, or was never
// sent. One that leaves unsent (it gave up waiting, or was kept back) while the one before it is
// still unanswered hands its place on only when that one is: whatever the commands between them
// do, no two commands of a setting are ever on the wire at once.
class SettingTurn {
public:
    SettingTurn(QHash<QString, SharedOutcome<bool>> &commands, QString setting)
        : commands_(commands), setting_(std::move(setting))
    {
        const auto before = commands_.constFind(setting_);
        if (before != commands_.constEnd() && !before.value().isSettled())
            before_ = before.value();
        commands_.insert(setting_, mine_);
    }
    SettingTurn(const SettingTurn &) = delete;
    SettingTurn &operator=(const SettingTurn &) = delete;
    ~SettingTurn()
    {
        // This command went out only after the one before it was off the wire; while that
        // one is not, this one never left, and its place passes on with that one's.
        if (before_ && !before_->isSettled()) {
            mine_.follow(*before_);
            return;
        }
        mine_.succeed(true);
        const auto entry = commands_.constFind(setting_);
        if (entry != commands_.constEnd() && entry.value().isSameAs(mine_))
            commands_.remove(setting_);
    }
    // The command before this one for the same setting, while it may be on the wire.
    const std::optional<SharedOutcome<bool>> &before() const { return before_; }

private:
    QHash<QString, SharedOutcome<bool>> &commands_;
    QString setting_;
    SharedOutcome<bool> mine_;
    std::optional<SharedOutcome<bool>> before_;
};

// The setting a command changes: both forms of a zone's volume are one setting, so that a raw
// step and a dB value never share the wire; any other command is its own path.
QString settingOf(const YXCCommand &command)
{
    if (command.kind() == YXCCommand::Kind::setVolume || command.kind() == YXCCommand::Kind::setActualVolume)
        return rawValue(command.zone().value_or(Zone::main)) + QStringLiteral("/volume");
    return command.path();
}

// A written command on the wire until the receiver answers it, the connection ends or the late
// bound passes; its setting's turn and its place on the wire go only then. The queue is kept
// alive for the turn, which lives in it.
QCoro::Task<void> carryOut(std::shared_ptr<void> queue, std::unique_ptr<SettingTurn> setting,
                           std::optional<TaskSlots::Lease> place, QPointer<QNetworkAccessManager> session,
                           QNetworkRequest request, SharedOutcome<GetReply> answer)
{
    const Outcome<GetReply> reply =
        co_await outcomeOf(boundedGet(session, request, GetLimits{kReceiverLateAnswerBound, kMaxReceiverReplyBytes}));
    if (reply.failure)
        answer.fail(reply.failure);
    else
        answer.succeed(*reply.value);
    place.reset();
    setting.reset();
    queue.reset();
}

} // namespace

YXCClient::YXCClient(QString host, bool isReadOnly, QNetworkAccessManager *session)
    // Spaces, tabs and other horizontal blanks go; line breaks stay.
    : host_(unicode::trimmedWhiteSpace(host)), readOnly_(isReadOnly), session_(session),
      queue_(std::make_shared<RequestQueue>())
{
}

void YXCClient::setLeaveGuard(LeaveGuard guard)
{
    queue_->guard = std::move(guard);
}

const TaskSlots &YXCClient::requestSlots() const
{
    return queue_->turns;
}

int YXCClient::joinableReads() const
{
    return int(queue_->waitingReads.size());
}

std::optional<QUrl> YXCClient::baseURL() const
{
    return baseURLFor(host_);
}

std::optional<QUrl> YXCClient::baseURLFor(const QString &host)
{
    if (host.isEmpty() || host.contains(QLatin1Char('/')))
        return std::nullopt;
    const QUrl url(QStringLiteral("http://") + host + kControlPath, QUrl::StrictMode);
    // Anything in the host that the URL reads as more than a host (and port) is refused:
    // a query, a fragment or credentials would change where the request goes.
    if (!url.isValid() || url.host().isEmpty() || url.path() != kControlPath || url.hasQuery()
        || url.hasFragment() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

QUrl YXCClient::url(const QUrl &base, const YXCCommand &command)
{
    QUrl url = base;
    url.setPath(base.path() + command.path());
    const YXCQueryItems items = command.queryItems();
    if (!items.isEmpty()) {
        QByteArray query;
        for (const auto &[name, value] : items) {
            if (!query.isEmpty())
                query += '&';
            query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(query));
    }
    return url;
}

QNetworkRequest YXCClient::request(const YXCCommand &command,
                                   std::optional<quint16> eventPort) const
{
    const std::optional<QUrl> base = baseURL();
    if (!base)
        throw YXCError::invalidHost(host_);
    if (readOnly_ && command.isWrite())
        throw YXCError::readOnlyBlocked(command.path());
    QNetworkRequest request(url(*base, command));
    request.setTransferTimeout(static_cast<int>(kReceiverRequestTimeout.count()));
    if (eventPort) {
        request.setRawHeader("X-AppName", "MusicCast/1");
        request.setRawHeader("X-AppPort", QByteArray::number(*eventPort));
    }
    return request;
}

// One request, on the main thread. Refusals (a bad host, read-only mode) come before any wait.
// A read without a check or registration that is like one still waiting for its turn takes
// that one's reply: both would be written at the same moment. One already on the wire is
// never joined, as its reply may come from before a command that went out meanwhile.
QCoro::Task<YXCClient::Written> YXCClient::perform(YXCClient client, YXCCommand command,
                                                   std::optional<quint16> eventPort, WriteCheck check)
{
    co_await runOnMain();
    const QNetworkRequest request = client.request(command, eventPort);
    const bool joinable = !command.isWrite() && !eventPort && !check;
    if (!joinable)
        co_return co_await writeInTurn(client, command, eventPort, check, QString());

    const QString key = request.url().toString(QUrl::FullyEncoded);
    const std::shared_ptr<RequestQueue> queue = client.queue_;
    if (const auto waiting = queue->waitingReads.constFind(key); waiting != queue->waitingReads.constEnd()) {
        const SharedOutcome<QByteArray> joined = waiting.value();
        const QByteArray body = co_await joined.wait();
        co_return Written{command, body};
    }
    SharedOutcome<QByteArray> shared;
    queue->waitingReads.insert(key, shared);
    const Outcome<Written> written = co_await outcomeOf(writeInTurn(client, command, eventPort, check, key));
    if (written.failure) {
        shared.fail(written.failure);
        std::rethrow_exception(written.failure);
    }
    shared.succeed(written.value->body);
    const Written result = *written.value;
    co_return result;
}

// Waits for the command before it of the same setting to be off the wire, then for a turn
// (commands ahead of waiting reads, in the order they came), all within the bound of a turn;
// gives the guard and the check their last look, then writes the request: its time-out counts
// from here. A command that is not answered in time stays on the wire (see carryOut); its caller
// hears that it was sent.
QCoro::Task<YXCClient::Written> YXCClient::writeInTurn(YXCClient client, YXCCommand command,
                                                       std::optional<quint16> eventPort, WriteCheck check,
                                                       QString joinKey)
{
    const std::shared_ptr<RequestQueue> queue = client.queue_;
    const auto deadline = std::chrono::steady_clock::now() + kReceiverTurnWait;
    const auto left = [deadline] {
        return std::max(Duration(0), std::chrono::duration_cast<Duration>(deadline - std::chrono::steady_clock::now()));
    };
    std::unique_ptr<SettingTurn> setting;
    if (command.isWrite()) {
        setting = std::make_unique<SettingTurn>(queue->unansweredCommands, settingOf(command));
        if (setting->before() && !co_await setting->before()->waitFor(left()))
            throw TransportError::busy();
    }
    const TaskSlots::Place place = command.isWrite() ? TaskSlots::Place::ahead : TaskSlots::Place::inOrder;
    std::optional<TaskSlots::Lease> turn = co_await queue->turns.acquire(left(), place);
    // From here on a like read makes a request of its own.
    if (!joinKey.isEmpty())
        queue->waitingReads.remove(joinKey);
    if (!turn)
        throw TransportError::busy();
    if (queue->guard)
        queue->guard(command, eventPort.has_value());
    const YXCCommand leaving = check ? check(command) : command;
    const QNetworkRequest request = client.request(leaving, eventPort);
    if (!setting) {
        const GetLimits limits{kReceiverRequestTimeout, kMaxReceiverReplyBytes};
        const GetReply reply = co_await boundedGet(client.session_, request, limits);
        co_return Written{leaving, checkedBody(reply, leaving.path())};
    }
    SharedOutcome<GetReply> answer;
    spawnDetached(carryOut(queue, std::move(setting), std::move(turn), client.session_, request, answer),
                  QStringLiteral("receiver command"));
    const std::optional<GetReply> reply = co_await answer.waitFor(kReceiverRequestTimeout);
    if (!reply)
        throw TransportError::unanswered();
    co_return Written{leaving, checkedBody(*reply, leaving.path())};
}

QCoro::Task<QByteArray> YXCClient::fetchData(YXCCommand command)
{
    return fetchDataChecked(std::move(command), WriteCheck());
}

QCoro::Task<void> YXCClient::send(YXCCommand command)
{
    const WriteCheck none;
    co_await perform(*this, command, std::nullopt, none);
}

QCoro::Task<QByteArray> YXCClient::fetchDataChecked(YXCCommand command, WriteCheck check)
{
    const Written written = co_await perform(*this, command, std::nullopt, std::move(check));
    co_return written.body;
}

QCoro::Task<YXCCommand> YXCClient::sendChecked(YXCCommand command, WriteCheck check)
{
    const Written written = co_await perform(*this, command, std::nullopt, std::move(check));
    co_return written.command;
}

QCoro::Task<void> YXCClient::subscribe(quint16 port)
{
    const YXCCommand command = YXCCommand::getDeviceInfo();
    const WriteCheck none;
    co_await perform(*this, command, port, none);
}

std::optional<QUrl> YXCClient::artworkURL(const QString &path) const
{
    if (path.isEmpty())
        return std::nullopt;
    QString text;
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
        text = path;
    else if (path.startsWith(QLatin1Char('/')))
        text = QStringLiteral("http://") + host_ + path;
    else
        text = QStringLiteral("http://") + host_ + QLatin1Char('/') + path;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool YXCClient::isOwnAddress(const QUrl &url) const
{
    const std::optional<QUrl> base = baseURL();
    return base && url.scheme() == QLatin1String("http")
        && url.host().compare(base->host(), Qt::CaseInsensitive) == 0 && url.port(80) == base->port(80);
}

QCoro::Task<std::optional<QImage>> YXCClient::albumArt(QString path)
{
    const YXCClient client = *this;
    co_await runOnMain();
    const std::optional<QUrl> url = client.artworkURL(path);
    if (!url)
        co_return std::nullopt;
    QPointer<QNetworkAccessManager> session = client.session_;
    GetReply reply;
    try {
        // Art often lives on a server that moves it elsewhere (to https, to another host);
        // only a step down from https to http is refused.
        reply = co_await boundedGet(session, QNetworkRequest(*url),
                                    GetLimits{kAlbumArtTimeout, kMaxAlbumArtBytes,
                                              QNetworkRequest::NoLessSafeRedirectPolicy});
    } catch (const TransportError &error) {
        // The receiver itself not answering is no missing cover: the link to it is lost.
        if (error.isNoAnswer() && client.isOwnAddress(*url))
            throw;
        qCInfo(lcReceiver) << "album art not loaded:" << error.what();
        co_return std::nullopt;
    }
    const std::optional<QImage> image = co_await decodeImage(reply.body, kAlbumArtDecoding);
    co_return image;
}

} // namespace tw
