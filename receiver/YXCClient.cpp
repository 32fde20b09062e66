#include "receiver/YXCClient.h"

#include "platform/ImageDecoding.h"
#include "platform/UnicodeText.h"
#include "platform/RunOn.h"
#include "receiver/ReceiverLogging.h"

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

// Runs one request when its turn comes; touches no client, so the client may go away
// meanwhile. The time-out counts from the call, the wait for a turn included.
QCoro::Task<QByteArray> perform(QPointer<QNetworkAccessManager> session, std::shared_ptr<TaskSlots> turns,
                                QNetworkRequest request, QString path)
{
    const auto until = std::chrono::steady_clock::now() + kReceiverRequestTimeout;
    const std::optional<TaskSlots::Lease> turn = co_await turns->acquire(kReceiverRequestTimeout);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (!turn || left.count() <= 0)
        throw TransportError::timedOut();
    const GetReply reply = co_await boundedGet(session, request, GetLimits{left, kMaxReceiverReplyBytes});
    co_return checkedBody(reply, path);
}

} // namespace

YXCClient::YXCClient(QString host, bool isReadOnly, QNetworkAccessManager *session)
    // Spaces, tabs and other horizontal blanks go; line breaks stay.
    : host_(unicode::trimmedWhiteSpace(host)), readOnly_(isReadOnly), session_(session),
      slots_(std::make_shared<TaskSlots>(kMaxReceiverRequestsInFlight))
{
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

// Each operation works on a copy of the client's constants, taken before its first wait: a
// caller off the main thread may drop the client while the operation moves there.

QCoro::Task<QByteArray> YXCClient::fetchData(YXCCommand command)
{
    const YXCClient client = *this;
    co_await runOnMain();
    co_return co_await perform(client.session_, client.slots_, client.request(command, std::nullopt),
                               command.path());
}

QCoro::Task<void> YXCClient::send(YXCCommand command)
{
    const YXCClient client = *this;
    co_await runOnMain();
    co_await perform(client.session_, client.slots_, client.request(command, std::nullopt), command.path());
}

QCoro::Task<void> YXCClient::subscribe(quint16 port)
{
    const YXCClient client = *this;
    co_await runOnMain();
    const YXCCommand command = YXCCommand::getDeviceInfo();
    co_await perform(client.session_, client.slots_, client.request(command, port), command.path());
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

QCoro::Task<std::optional<QImage>> YXCClient::albumArt(QString path)
{
    const YXCClient client = *this;
    co_await runOnMain();
    const std::optional<QUrl> url = client.artworkURL(path);
    if (!url)
        co_return std::nullopt;
    QPointer<QNetworkAccessManager> session = client.session_;
    try {
        // Art often lives on a server that moves it elsewhere (to https, to another host);
        // only a step down from https to http is refused.
        const GetReply reply = co_await boundedGet(
            session, QNetworkRequest(*url),
            GetLimits{kAlbumArtTimeout, kMaxAlbumArtBytes,
                      QNetworkRequest::NoLessSafeRedirectPolicy});
        co_return co_await decodeImage(reply.body, kAlbumArtDecoding);
    } catch (const TransportError &error) {
        qCInfo(lcReceiver) << "album art not loaded:" << error.what();
        co_return std::nullopt;
    }
}

} // namespace tw
