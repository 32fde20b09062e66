/*
 * Classifies, trims, validates and compares text using Qt's character categories and
 * normalization. Both trimming functions share one template that takes the character class as a
 * predicate and works on whole scalars, while the UTF-8 check walks the raw bytes itself.
 */
#include "platform/UnicodeText.h"

#include <QChar>
#include <QList>

namespace tw::unicode {
namespace {

template <typename Pred>
QString trimmedBy(const QString &text, Pred pred)
{
    // Most texts (every header value, for one) have nothing to trim: decided on the two ends.
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    const QChar last = text.back();
    // A surrogate is half of a scalar past U+FFFF, which the predicate cannot judge alone, so such
    // an end takes the full conversion below.
    if (!first.isSurrogate() && !last.isSurrogate() && !pred(first.unicode()) && !pred(last.unicode()))
        return text;
    const auto scalars = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = scalars.size();
    // A text that is all trimmed away stops here with begin equal to end; the second loop then
    // does not run and the result is empty.
    while (begin < end && pred(scalars[begin]))
        ++begin;
    while (end > begin && pred(scalars[end - 1]))
        --end;
    if (begin == 0 && end == scalars.size())
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()) + begin,
                            end - begin);
}

} // namespace

bool isAlphanumeric(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

bool isWhiteSpace(char32_t scalar)
{
    // The tab is a control character by category, so the Zs test alone would miss it.
    return scalar == U'\t' || QChar::category(scalar) == QChar::Separator_Space;
}

bool isWhiteSpaceOrNewline(char32_t scalar)
{
    // These line and page controls have no separator category either; 0x85 is NEL.
    if (scalar == U'\t' || scalar == U'\n' || scalar == 0x0B || scalar == 0x0C || scalar == U'\r'
        || scalar == 0x85)
        return true;
    switch (QChar::category(scalar)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString trimmedWhiteSpace(const QString &text)
{
    return trimmedBy(text, isWhiteSpace);
}

QString trimmedWhiteSpaceAndNewlines(const QString &text)
{
    return trimmedBy(text, isWhiteSpaceOrNewline);
}

int hexDigitValue(char32_t scalar)
{
    if (scalar >= U'0' && scalar <= U'9')
        return int(scalar - U'0');
    if (scalar >= U'a' && scalar <= U'f')
        return int(scalar - U'a') + 10;
    if (scalar >= U'A' && scalar <= U'F')
        return int(scalar - U'A') + 10;
    return -1;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // lo and hi narrow the second byte only, which is enough to rule out the bad ranges: E0 80
        // 80 fails because 0x80 is below 0xA0. Later bytes take the full 80 to BF.
        int extra = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        // C0 and C1 are left out because they could only start overlong forms of ASCII.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0; // no overlong forms
            else if (c == 0xED)
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F; // nothing past U+10FFFF
        } else {
            return false;
        }
        // Keeps the reads below inside the buffer: a text ending in E2 82 has 2 bytes left where
        // extra is 2, so it is refused as cut short.
        if (n - i <= extra)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    // Identical texts are settled without the cost of normalizing.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // Two absent texts are equal; an absent one differs from any present one, even an empty one.
    if (!a || !b)
        return !a && !b;
    return canonicallyEqual(*a, *b);
}

bool equalsIgnoringCase(const QString &a, const QString &b)
{
    // Decomposing first gives a precomposed letter and its base-plus-accent spelling the same
    // sequence, so the comparison has only case left to ignore.
    const QString na = a.normalized(QString::NormalizationForm_D);
    const QString nb = b.normalized(QString::NormalizationForm_D);
    return QString::compare(na, nb, Qt::CaseInsensitive) == 0;
}

} // namespace tw::unicode
