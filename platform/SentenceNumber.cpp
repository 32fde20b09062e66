/*
 * Turns a double into text by trying the caller's fixed number of decimals first and keeping that
 * text if it parses back to the same double. Otherwise the shortest round-trip form is used, plain
 * or with an exponent depending on magnitude.
 */
#include "platform/SentenceNumber.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tw {

namespace {

constexpr double kSmallestPlainNumber = 1e-4; // below it, the shortest form takes an exponent
constexpr double kLargestPlainNumber = 1e6;   // from here on, every form takes an exponent
constexpr int kMostDecimals = 6;

QString text(const char *begin, const char *end)
{
    return QString::fromLatin1(begin, int(end - begin));
}

} // namespace

QString sentenceNumber(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // -0.0 compares equal to 0, so this assignment drops its sign.
    if (value == 0)
        value = 0; // no "-0"
    std::array<char, 64> buffer{};
    char *const begin = buffer.data();
    char *const end = begin + buffer.size();
    const double magnitude = std::fabs(value);
    if (magnitude < kLargestPlainNumber) {
        // With 2.5 and no decimals this prints "2", which reads back as 2, so the shortest form
        // "2.5" is used instead.
        const auto printed = std::to_chars(begin, end, value, std::chars_format::fixed, std::clamp(decimals, 0, kMostDecimals));
        double readBack = 0;
        if (printed.ec == std::errc() && std::from_chars(begin, printed.ptr, readBack).ec == std::errc() && readBack == value)
            return text(begin, printed.ptr);
    }
    const bool plain = magnitude == 0 || (magnitude >= kSmallestPlainNumber && magnitude < kLargestPlainNumber);
    const auto shortest = std::to_chars(begin, end, value, plain ? std::chars_format::fixed : std::chars_format::scientific);
    return text(begin, shortest.ptr);
}

} // namespace tw
