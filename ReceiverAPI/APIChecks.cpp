/*
 * Vets the values of a request before they reach the receiver, and answers with a normalised value
 * or throws an APIError. Words are lower-cased and compared, dB values go through their limits and
 * then the step grid, and names go through NameMatcher. Most refusals are a 400 built by one
 * helper; a volume over the cap and a spent rate limit have statuses of their own. The volume and
 * sound-mode checks are coroutines because they first ask ReceiverControl for the cap or the list
 * of modes.
 */
#include "ReceiverAPI/APIChecks.h"

#include "ReceiverAPI/NameMatcher.h"
#include "ReceiverAPI/ReceiverControl.h"
#include "ReceiverAPI/VolumeRateLimiter.h"

#include <climits>
#include <cmath>

namespace tw {
namespace {

// A dB value that passes the grid test may differ from a multiple of the step by this much.
constexpr double kStepTolerance = 1e-9;

// Only builds the error; the caller has to throw it. The cap stays empty, since no 400 raised here
// carries one.
APIError badRequest(const char *code, const QString &message, std::optional<QStringList> validNames = std::nullopt)
{
    return APIError(400, QString::fromLatin1(code), message, std::nullopt, std::move(validNames));
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// Rounds up, so that a caller is not told to come back too early: 2.1 becomes 3, and 0.2 becomes
// 1.
int retryAfterSeconds(double wait)
{
    const double seconds = std::ceil(wait);
    // Written as a negation so that NaN, which fails every comparison, also ends up as 1.
    if (!(seconds >= 1))
        return 1;
    // Converting a double that does not fit into an int is undefined behaviour, so large waits are
    // clamped first.
    if (seconds >= double(INT_MAX))
        return INT_MAX;
    return int(seconds);
}

} // namespace

APIChecks::APIChecks(std::shared_ptr<ReceiverControl> control, ReceiverAPIConfiguration configuration,
                     std::shared_ptr<VolumeRateLimiter> rateLimiter)
    : control_(std::move(control)), configuration_(configuration), rateLimiter_(std::move(rateLimiter))
{
}

// Case does not matter, but the text is not trimmed, so "ON" passes and " on" is refused.
ReceiverAPI::PowerState APIChecks::parsePower(const QString &text)
{
    const QString word = text.toLower();
    if (word == QLatin1String("on"))
        return ReceiverAPI::PowerState::on;
    if (word == QLatin1String("standby") || word == QLatin1String("off"))
        return ReceiverAPI::PowerState::standby;
    throw badRequest("invalid_value", QStringLiteral("\"power\" must be \"on\" or \"standby\" (\"off\" also works)."));
}

// Gives nullopt when stringField finds no text, which leaves it to the caller whether the key is
// required. Only the request's word is lower-cased, so the entries in names must be lower-case
// already or they can never match.
std::optional<QString> APIChecks::readChoice(const JSONObject &body, const QString &key, const QStringList &names)
{
    const auto text = stringField(key, body);
    if (!text)
        return std::nullopt;
    const QString word = text->toLower();
    for (const QString &name : names) {
        if (name == word)
            return name;
    }
    throw badRequest("invalid_value",
                     quoted(key) + QStringLiteral(" must be one of: ") + names.join(QStringLiteral(", ")) + u'.');
}

double APIChecks::checkStep(const QString &key, double value) const
{
    const double quotient = value / configuration_.dbStep;
    const double steps = std::round(quotient);
    if (std::fabs(quotient - steps) < kStepTolerance)
        return steps == 0 ? 0.0 : steps * configuration_.dbStep;
    throw badRequest("invalid_step", quoted(key) + QStringLiteral(" must be a multiple of ")
                                         + APIError::formatDb(configuration_.dbStep) + QStringLiteral(" dB."));
}

// The range is tested before the grid, so a value that breaks both rules is reported as
// out_of_range. Callers must use the returned value, which checkStep has put on the grid.
double APIChecks::checkRange(const QString &key, double value, const DbRange &range) const
{
    if (!range.contains(value)) {
        throw badRequest("out_of_range", quoted(key) + QStringLiteral(" must be between ")
                                             + APIError::formatDb(range.lowerBound) + QStringLiteral(" and ")
                                             + APIError::formatDb(range.upperBound) + QStringLiteral(" dB."));
    }
    return checkStep(key, value);
}

// Asks for the zone's cap on each call instead of keeping it. The order decides which error is
// seen: cap, then floor, then grid. NaN slips past both comparisons and is caught by checkStep.
QCoro::Task<double> APIChecks::checkVolume(ReceiverAPI::Zone zone, double value) const
{
    const double cap = co_await control_->volumeCapDb(zone);
    if (value > cap)
        throw APIError::volumeAboveCap(value, cap);
    if (value < configuration_.minimumVolumeDb) {
        throw badRequest("out_of_range", QStringLiteral("Volume must be at least ")
                                             + APIError::formatDb(configuration_.minimumVolumeDb)
                                             + QStringLiteral(" dB."));
    }
    co_return checkStep(QStringLiteral("volume"), value);
}

void APIChecks::checkRateLimit(ReceiverAPI::Zone zone) const
{
    // An empty result means the change may go ahead; otherwise it holds the seconds to wait, which
    // go into the reply rounded up.
    const auto wait = rateLimiter_->check(zone, 1);
    if (!wait)
        return;
    throw APIError(429, QStringLiteral("rate_limited"),
                   QStringLiteral("Too many volume changes: at most %1 per ").arg(configuration_.volumeChangesPerWindow)
                       + APIError::formatDb(configuration_.volumeRateWindowSeconds)
                       + QStringLiteral(" s. Try again shortly."),
                   std::nullopt, std::nullopt, retryAfterSeconds(*wait));
}

// The names offered with the error depend on the failure: an ambiguous text lists just the names
// it clashes with, an unknown one lists all the candidates.
QString APIChecks::resolveName(const QString &text, const QStringList &candidates, const QString &kind,
                               ReceiverAPI::Zone zone)
{
    const NameMatcher::Result result = NameMatcher::match(text, candidates);
    switch (result.kind) {
    case NameMatcher::Result::Kind::Match:
        return result.match;
    case NameMatcher::Result::Kind::Ambiguous:
        throw badRequest("ambiguous_name",
                         quoted(text) + QStringLiteral(" matches more than one ") + kind + QStringLiteral(": ")
                             + result.ambiguous.join(QStringLiteral(", ")) + u'.',
                         result.ambiguous);
    case NameMatcher::Result::Kind::NotFound:
        break;
    }
    // The kind is both a word in the message and the selector of the code. Anything other than
    // exactly "input" gets unknown_sound_mode, so a third kind would need a branch of its own.
    throw badRequest(kind == QLatin1String("input") ? "unknown_input" : "unknown_sound_mode",
                     QStringLiteral("No ") + kind + QStringLiteral(" called ") + quoted(text) + QStringLiteral(" in ")
                         + ReceiverAPI::rawValue(zone) + u'.',
                     candidates);
}

// The text is taken by value because it is used after the co_await; the coroutine keeps its own
// copy, whereas a reference could outlive the caller's string.
QCoro::Task<QString> APIChecks::resolveSoundMode(QString text, ReceiverAPI::Zone zone) const
{
    const QStringList modes = co_await control_->soundModes(zone);
    // Tested before matching, so that a zone without modes says so instead of reporting an unknown
    // name.
    if (modes.isEmpty())
        throw badRequest("not_supported", ReceiverAPI::rawValue(zone) + QStringLiteral(" has no sound modes."));
    co_return resolveName(text, modes, QStringLiteral("sound mode"), zone);
}

void APIChecks::requireMainZone(ReceiverAPI::Zone zone)
{
    if (zone != ReceiverAPI::Zone::main)
        throw badRequest("not_supported", QStringLiteral("Subwoofer trim is only available in main."));
}

} // namespace tw
