#pragma once
// APIChecks: the value checks that the receiver endpoints and the scenes share (power words,
// choices, dB ranges and grid, the volume cap and floor, the volume rate limit, input and
// sound-mode names). Each failing check throws an APIError with the API's code and message; a
// dB check that passes answers the value on the grid, which is what goes to the receiver (a
// value within the grid's tolerance of a step is that step, and a zero has no sign).

#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/APIValues.h"
#include "ReceiverAPI/JSONBody.h"
#include "ReceiverAPI/ReceiverAPIConfiguration.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tw {

class ReceiverControl;
class VolumeRateLimiter;

class APIChecks {
public:
    // The rate limiter decides whose volume changes count together: the router's callers
    // share one, each host scene run gets an empty one.
    APIChecks(std::shared_ptr<ReceiverControl> control, ReceiverAPIConfiguration configuration,
              std::shared_ptr<VolumeRateLimiter> rateLimiter);

    static ReceiverAPI::PowerState parsePower(const QString &text);
    static std::optional<QString> readChoice(const JSONObject &body, const QString &key, const QStringList &names);
    double checkRange(const QString &key, double value, const DbRange &range) const;
    double checkStep(const QString &key, double value) const;
    QCoro::Task<double> checkVolume(ReceiverAPI::Zone zone, double value) const;
    void checkRateLimit(ReceiverAPI::Zone zone) const;
    static QString resolveName(const QString &text, const QStringList &candidates, const QString &kind,
                               ReceiverAPI::Zone zone);
    QCoro::Task<QString> resolveSoundMode(QString text, ReceiverAPI::Zone zone) const;
    static void requireMainZone(ReceiverAPI::Zone zone);

    const ReceiverAPIConfiguration &configuration() const { return configuration_; }
    const std::shared_ptr<ReceiverControl> &control() const { return control_; }

private:
    std::shared_ptr<ReceiverControl> control_;
    ReceiverAPIConfiguration configuration_;
    std::shared_ptr<VolumeRateLimiter> rateLimiter_;
};

} // namespace tw
