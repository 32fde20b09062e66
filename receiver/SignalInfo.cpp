/*
 * Decides which parts of a decoded signal reply are fit to show. hasUsableSignal is the gate: the
 * sampling-rate and bit-depth texts pass it first, then shownText trims them and drops
 * placeholders. The built-in samples go through YXCDecoder, as real replies do.
 */
#include "receiver/SignalInfo.h"

#include "receiver/YXCDecoder.h"

#include <QStringList>

namespace tw {

namespace {

const char kDtsxSample[] =
    R"({"response_code":0,"audio":{"error":0,"format":"DTS:X","fs":"48 kHz","bit":"24 bit","bitrate":0}})";
const char kAtmosSample[] =
    R"({"response_code":0,"audio":{"error":0,"format":"Dolby Atmos","fs":"48 kHz","bit":"24 bit","bitrate":0}})";
const char kPcmSample[] =
    R"({"response_code":0,"audio":{"error":0,"format":"PCM","fs":"44.1 kHz","bit":"","bitrate":0}})";

// The trimmed text, or absent when it is a placeholder.
std::optional<QString> shownText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (isSignalPlaceholder(trimmed))
        return std::nullopt;
    return trimmed;
}

} // namespace

bool isSignalPlaceholder(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Only the whole text counts: " 0 " is a placeholder, "0 kHz" is a value.
    return trimmed.isEmpty() || trimmed == QLatin1String("---") || trimmed == QLatin1String("0");
}

bool SignalInfo::hasUsableSignal() const
{
    // An absent error counts as none. The audio and format tests come before the dereference
    // below, and callers rely on them to read audio directly.
    if (!audio || (audio->error && *audio->error != 0) || !audio->format)
        return false;
    return !isSignalPlaceholder(*audio->format);
}

std::optional<QString> SignalInfo::sampleRateText() const
{
    return hasUsableSignal() ? shownText(audio->fs) : std::nullopt;
}

std::optional<QString> SignalInfo::bitDepthText() const
{
    return hasUsableSignal() ? shownText(audio->bit) : std::nullopt;
}

SignalInfo SignalInfo::sample(const QString &name)
{
    const char *json = kPcmSample;
    if (name == QLatin1String("dtsx"))
        json = kDtsxSample;
    else if (name == QLatin1String("atmos"))
        json = kAtmosSample;
    return YXCDecoder::decode<SignalInfo>(QByteArray(json));
}

} // namespace tw
