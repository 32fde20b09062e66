/*
 * Judges a proposed scene name code point by code point: one refused character rejects it at once,
 * and otherwise a single visible character is enough to accept it. Both tests look at Qt's
 * character category first and at the range tables for what the category doesn't settle.
 */
#include "ReceiverAPI/SceneName.h"

#include "ReceiverAPI/APIError.h"

#include <QChar>
#include <QStringView>

namespace tw {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Bidirectional embeddings and overrides (LRE, RLE, PDF, LRO, RLO) and isolates (LRI, RLI,
// FSI, PDI): they reorder the text around them when it is shown.
constexpr Range kBidiControls[] = {{0x202A, 0x202E}, {0x2066, 0x2069}};

// Characters drawn as nothing: Unicode's Default_Ignorable_Code_Point set.
constexpr Range kDefaultIgnorable[] = {
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160},   {0x17B4, 0x17B5},
    {0x180B, 0x180F}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F},   {0x3164, 0x3164},
    {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// Both ends of a range count, so {0x00AD, 0x00AD} matches exactly one character.
template <std::size_t N>
bool within(char32_t c, const Range (&ranges)[N])
{
    for (const Range &range : ranges) {
        if (c >= range.first && c <= range.last)
            return true;
    }
    return false;
}

bool isRefused(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return within(c, kBidiControls);
    }
}

// The table is needed beside the categories: U+3164, for one, is classed as a letter though it
// draws nothing.
bool isVisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
        return false;
    default:
        return !QChar::isSpace(c) && !within(c, kDefaultIgnorable);
    }
}

} // namespace

bool hasShowableSceneNameCharacters(const QString &name)
{
    bool visible = false;
    // Going through UCS-4 joins surrogate pairs, so a character above U+FFFF is judged whole.
    for (const char32_t c : QStringView(name).toUcs4()) {
        if (isRefused(c))
            return false;
        // The loop runs on after a visible character, since a later one may still be refused.
        visible = visible || isVisible(c);
    }
    // Still false for an empty name.
    return visible;
}

void requireShowableSceneName(const QString &name)
{
    if (!hasShowableSceneNameCharacters(name)) {
        throw APIError(400, QStringLiteral("invalid_value"),
                       QStringLiteral("\"name\" must not contain control or invisible characters."));
    }
}

} // namespace tw
