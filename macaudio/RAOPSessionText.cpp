/*
 * Writes the session description as CRLF-ended lines and reads two reply values: the latency
 * header and the ports in Transport. Nothing here keeps state, and bad input shows in the result
 * instead of an exception. An unusable latency falls back to one second, while a Transport lacking
 * a needed port gives none. Port numbers go through the strict decimal parser from RTSPMessage.
 */
#include "macaudio/RAOPSessionText.h"

#include "macaudio/RTSPMessage.h"

#include <algorithm>
#include <map>

namespace tw {

QString makeSDP(const QString &sessionID, const QString &localIP, const QString &receiverIP)
{
    return QStringLiteral("v=0\r\n") + QStringLiteral("o=iTunes ") + sessionID + QStringLiteral(" 0 IN IP4 ") + localIP
        + QStringLiteral("\r\n") + QStringLiteral("s=iTunes\r\n") + QStringLiteral("c=IN IP4 ") + receiverIP
        + QStringLiteral("\r\n") + QStringLiteral("t=0 0\r\n") + QStringLiteral("m=audio 0 RTP/AVP 96\r\n")
        + QStringLiteral("a=rtpmap:96 L16/44100/2\r\n");
}

ReceiverLatency receiverLatencyFrames(const std::optional<QString> &header)
{
    constexpr quint64 oneSecond = 44100;
    constexpr quint64 tenSeconds = 10 * oneSecond;
    if (!header)
        return {};
    bool ok = false;
    const quint64 frames = header->toULongLong(&ok, 10);
    if (!ok) {
        // Digits that no 64-bit number holds are beyond the bound too.
        const bool digitsOnly = !header->isEmpty() && std::all_of(header->begin(), header->end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        // "99999999999999999999" overflows the conversion but is all digits, so it gives 44100
        // frames with the flag set; "fast" gives 44100 without it.
        return {oneSecond, digitsOnly};
    }
    if (frames > tenSeconds)
        return {oneSecond, true};
    // 11025 is raised to 44100, while 88200 stays as it is.
    return {std::max(frames, oneSecond), false};
}

std::optional<TransportPorts> parseTransport(const QString &value)
{
    std::map<QString, quint16> ports;
    for (const QString &piece : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // Skips flags such as "unicast", and pieces with nothing before or after the equals sign.
        if (eq <= 0 || eq == piece.size() - 1)
            continue;
        QString number = trimSpacesAndTabs(QStringView(piece).mid(eq + 1));
        // The parser accepts a minus sign, and the check below tests only the upper bound; without
        // this line -1 would wrap to port 65535.
        if (number.startsWith(QLatin1Char('-')))
            continue;
        const auto parsed = parseDecimalInt(number);
        if (!parsed || *parsed > 65535)
            continue;
        // Names match in any letter case, and a later valid duplicate replaces the earlier one.
        ports[trimSpacesAndTabs(QStringView(piece).left(eq)).toLower()] = quint16(*parsed);
    }
    auto named = [&](const char *key) -> std::optional<quint16> {
        const auto it = ports.find(QLatin1String(key));
        if (it == ports.end() || it->second == 0)
            return std::nullopt;
        return it->second;
    };
    const auto server = named("server_port");
    const auto control = named("control_port");
    if (!server || !control)
        return std::nullopt;
    return TransportPorts{*server, *control, named("timing_port")};
}

} // namespace tw
