#include "automation/IntentError.h"

#include "platform/SentenceNumber.h"
#include "receiver/VolumeLevels.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tw {

double snapToHalfDb(double db)
{
    // Only the fraction is scaled, so a huge value cannot overflow into infinity (GCC folds
    // a range guard around `round(db * 2) / 2` away at -O1).
    if (!std::isfinite(db))
        return db;
    const double whole = std::trunc(db);
    const double snapped = whole + std::round((db - whole) / kVolumeGridDB) * kVolumeGridDB;
    // A value that rounds to zero is zero: -0.2 gives 0.0, not -0.0.
    return snapped == 0 ? 0.0 : snapped;
}

QString formatOneDecimal(double db)
{
    // "%.1f", sign of zero included. Room for the largest double written out in full: sign,
    // 309 digits, point and digit.
    std::array<char, 320> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), db, std::chars_format::fixed, 1);
    if (result.ec != std::errc())
        return QStringLiteral("nan");
    return QString::fromLatin1(buffer.data(), int(result.ptr - buffer.data()));
}

QString formatIntentDb(double db)
{
    return formatOneDecimal(snapToHalfDb(db));
}

QString sentenceDb(double db)
{
    return sentenceNumber(db, 1);
}

QString IntentError::sentence() const
{
    switch (kind_) {
    case Kind::notANumber:
        return QStringLiteral("The volume is not a number of dB.");
    case Kind::aboveCap:
        return sentenceDb(value_) + QStringLiteral(" dB is above the volume cap of ") + sentenceDb(cap_)
            + QStringLiteral(" dB.");
    case Kind::outOfRange:
        return sentenceDb(value_) + QStringLiteral(" dB is below the receiver's range.");
    case Kind::notReady:
        return QStringLiteral("Tonewick is still starting. Try again in a moment.");
    }
    return {};
}

QString IntentError::name() const
{
    switch (kind_) {
    case Kind::notANumber:
        return QStringLiteral("NotANumber");
    case Kind::aboveCap:
        return QStringLiteral("AboveCap");
    case Kind::outOfRange:
        return QStringLiteral("OutOfRange");
    case Kind::notReady:
        return QStringLiteral("NotReady");
    }
    return {};
}

const char *IntentError::what() const noexcept
{
    what_ = sentence().toStdString();
    return what_.c_str();
}

} // namespace tw
