#include "ToolOutput.h"

#include <QJsonValue>

#include <cstdio>
#include <mutex>

namespace tw::tools {
namespace {
std::mutex logMutex;
} // namespace

void logLine(const QString &line)
{
    std::lock_guard guard(logMutex);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

QString sentenceOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QJsonObject statsJSON(const RAOPStats &s)
{
    return QJsonObject{{"packetsSent", s.packetsSent},
                       {"retransmitted", s.retransmitted},
                       {"resendRequests", s.resendRequests},
                       {"timingRequests", s.timingRequests},
                       {"syncsSent", s.syncsSent},
                       {"silentFramesPadded", s.silentFramesPadded},
                       {"catchUpSkips", s.catchUpSkips},
                       {"latencyFrames", qint64(s.latencyFrames)},
                       {"lastTimingRequestAge",
                        s.lastTimingRequestAge ? QJsonValue(*s.lastTimingRequestAge) : QJsonValue()}};
}

} // namespace tw::tools
