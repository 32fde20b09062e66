/*
 * Turns a network search into a sorted list of confirmed receivers. discover() runs the blocking
 * search on a worker thread and passes the URLs to describeAll(), which starts one
 * describeCandidate() for each distinct URL, up to a limit. Each of these calls describe() on a
 * ReceiverDiscovery of its own, and an error there drops that candidate alone. The coroutines take
 * what they need from the object before they first wait, because its owner may drop it while they
 * run.
 */
#include "receiver/ReceiverDiscovery.h"

#include "receiver/DescriptionParser.h"
#include "receiver/ReceiverLogging.h"
#include "receiver/YXCClient.h"

#include <QNetworkRequest>
#include <QSet>
#include <QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace tw {
namespace {

struct Candidate {
    std::optional<DiscoveredReceiver> receiver;
    int finishedAs = 0; // order of finishing, from 1
};

// One candidate's description and check; errors count as no receiver. Holds no reference to
// the discovery, whose owner may drop it meanwhile.
QCoro::Task<Candidate> describeCandidate(QPointer<QNetworkAccessManager> session,
                                         ReceiverDiscovery::Options options, QUrl url,
                                         std::shared_ptr<int> finished)
{
    Candidate candidate;
    try {
        ReceiverDiscovery discovery(session, options);
        candidate.receiver = co_await discovery.describe(url);
    } catch (const std::exception &error) {
        qCInfo(lcDiscovery).noquote() << "candidate" << url.toDisplayString() << "dropped:"
                                      << error.what();
    }
    // Counted after success and failure alike, so that each candidate has a number of its own and
    // describeAll() can sort by it.
    candidate.finishedAs = ++*finished;
    co_return candidate;
}

// Digit runs compare by value, other text by the locale with case as a minor difference.
// (QCollator's numeric mode is not available in every locale, the C locale among them.)
int naturalCompare(const QString &a, const QString &b)
{
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0, j = 0;
    // Takes one run of digits or of other characters from each text per turn and stops at the
    // first difference. "Amp 2" sorts before "Amp 10": the runs "amp " are equal, then 2 is less
    // than 10. Where a digit meets a non-digit the loop ends and the rest is compared as text.
    while (i < a.size() && j < b.size()) {
        const bool digits = isDigit(a.at(i));
        if (digits != isDigit(b.at(j)))
            break;
        qsizetype ei = i, ej = j;
        while (ei < a.size() && isDigit(a.at(ei)) == digits)
            ++ei;
        while (ej < b.size() && isDigit(b.at(ej)) == digits)
            ++ej;
        QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
        int order = 0;
        if (digits) {
            while (x.size() > 1 && x.front() == QLatin1Char('0'))
                x = x.mid(1);
            while (y.size() > 1 && y.front() == QLatin1Char('0'))
                y = y.mid(1);
            // With leading zeros gone, the longer run is the larger number, so no conversion is
            // needed that could overflow: "007" becomes "7" and is less than "12".
            order = x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : x.compare(y);
        } else {
            order = QString::localeAwareCompare(x.toString().toCaseFolded(),
                                                y.toString().toCaseFolded());
        }
        if (order != 0)
            return order;
        i = ei;
        j = ej;
    }
    const int rest = QString::localeAwareCompare(QStringView(a).mid(i).toString().toCaseFolded(),
                                                 QStringView(b).mid(j).toString().toCaseFolded());
    // Texts equal so far, such as "amp 07" and "AMP 7", are ordered by their exact characters, so
    // only identical texts compare equal.
    return rest != 0 ? rest : a.compare(b);
}

// The search's URLs, or what it threw. The worker thread hands the error back as it is: an
// exception escaping a QtConcurrent task would reach the caller wrapped and nameless.
struct SearchOutcome {
    QList<QUrl> urls;
    std::exception_ptr error;
};

SearchOutcome runSearch(SsdpSearchOptions options)
{
    try {
        return {searchSSDP(options), nullptr};
    } catch (...) {
        return {{}, std::current_exception()};
    }
}

} // namespace

ReceiverDiscovery::ReceiverDiscovery(QNetworkAccessManager *session, Options options)
    : session_(session), options_(std::move(options))
{
}

QCoro::Task<QList<DiscoveredReceiver>> ReceiverDiscovery::discover()
{
    // The blocking search runs on a worker thread; its error reaches the caller.
    const Options options = options_;
    const QPointer<QNetworkAccessManager> session = session_;
    SearchOutcome search = co_await QtConcurrent::run(runSearch, options.search);
    if (search.error)
        std::rethrow_exception(search.error);
    // A fresh object in this coroutine's frame, since the one discover() was called on may be gone
    // after the wait; it lives until describeAll() has ended.
    ReceiverDiscovery again(session, options);
    co_return co_await again.describeAll(std::move(search.urls));
}

QCoro::Task<QList<DiscoveredReceiver>> ReceiverDiscovery::describeAll(QList<QUrl> urls)
{
    QList<QUrl> distinct;
    QSet<QUrl> seen;
    for (const QUrl &url : urls) {
        // Counts distinct URLs, so repeated answers do not use up the limit.
        if (distinct.size() >= kMaxDescriptionURLs)
            break;
        if (!seen.contains(url)) {
            seen.insert(url);
            distinct.append(url);
        }
    }
    // Every candidate starts at once; their waits overlap.
    auto finished = std::make_shared<int>(0);
    std::vector<QCoro::Task<Candidate>> running;
    running.reserve(distinct.size());
    // A QCoro task starts when it is called, not when it is awaited, so collecting the results
    // takes about as long as the slowest candidate, not the sum of all.
    for (const QUrl &url : distinct)
        running.push_back(describeCandidate(session_, options_, url, finished));
    std::vector<Candidate> candidates;
    for (auto &task : running)
        candidates.push_back(co_await std::move(task));
    // The tasks were awaited in URL order, so the finishing order is restored here. If the third
    // URL finished first it has number 1, and its receiver is kept over a later one with the same
    // device id.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate &a, const Candidate &b) { return a.finishedAs < b.finishedAs; });

    QList<DiscoveredReceiver> receivers;
    QSet<QString> ids;
    for (const Candidate &candidate : candidates) {
        if (!candidate.receiver || ids.contains(candidate.receiver->deviceID))
            continue;
        ids.insert(candidate.receiver->deviceID);
        receivers.append(*candidate.receiver);
    }
    sortForDisplay(receivers);
    co_return receivers;
}

QCoro::Task<std::optional<DiscoveredReceiver>> ReceiverDiscovery::describe(QUrl url)
{
    const QPointer<QNetworkAccessManager> session = session_;
    const std::optional<quint16> port = options_.deviceInfoPort;
    const GetReply reply = co_await boundedGet(session, QNetworkRequest(url),
                                               GetLimits{kDescriptionTimeout, kMaxDescriptionBytes});
    if (reply.status != 200)
        co_return std::nullopt;
    const auto parsed = parseDescription(reply.body);
    if (!parsed)
        co_return std::nullopt;
    const auto &[name, host] = *parsed;
    QString clientHost = host.trimmed();
    if (port)
        clientHost += QLatin1Char(':') + QString::number(*port);
    YXCClient client(clientHost, true, session);
    const DeviceInfo info = co_await client.fetch<DeviceInfo>(YXCCommand::getDeviceInfo());
    // Both values are required; the device id is what describeAll() tells receivers apart by.
    if (!info.modelName || info.modelName->isEmpty() || !info.deviceId || info.deviceId->isEmpty())
        co_return std::nullopt;
    co_return DiscoveredReceiver{name, *info.modelName, host, *info.deviceId};
}

void ReceiverDiscovery::sortForDisplay(QList<DiscoveredReceiver> &receivers)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    auto key = [&dot](const DiscoveredReceiver &r) { return r.name + dot + r.model + dot + r.host; };
    std::stable_sort(receivers.begin(), receivers.end(),
                     [&](const DiscoveredReceiver &a, const DiscoveredReceiver &b) {
                         return naturalCompare(key(a), key(b)) < 0;
                     });
}

} // namespace tw
