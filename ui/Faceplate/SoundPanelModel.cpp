#include "ui/Faceplate/SoundPanelModel.h"

#include "store/ReceiverStore.h"
#include "ui/Controls/DecibelText.h"

#include <cmath>

namespace tw {
namespace {
const QString kBass = QStringLiteral("bass");
const QString kTreble = QStringLiteral("treble");
const QString kSubwoofer = QStringLiteral("subwoofer");
} // namespace

QString ToneKnob::valueText() const
{
    return level ? toneLevelText(*level) : QStringLiteral("--");
}

QString ToneKnob::accessibilityValue() const
{
    return level ? toneLevelText(*level) : QStringLiteral("Unknown");
}

SoundPanelState SoundPanelModel::state() const
{
    SoundPanelState s;
    const auto features = store_.features() ? store_.features()->zoneFeatures(store_.selectedZone()) : std::nullopt;
    if (features) {
        const auto tone = KnobRange::fromRangeStep(features->rangeStepWithID(QStringLiteral("tone_control")));
        if (features->funcList.contains(QStringLiteral("tone_control")) && tone) {
            s.tone << ToneKnob{QStringLiteral("Bass"), kBass, *tone, store_.toneLevel(kBass)};
            s.tone << ToneKnob{QStringLiteral("Treble"), kTreble, *tone, store_.toneLevel(kTreble)};
        }
        const auto sub = KnobRange::fromRangeStep(features->rangeStepWithID(QStringLiteral("subwoofer_volume")));
        if (features->funcList.contains(QStringLiteral("subwoofer_volume")) && sub)
            s.subwoofer = ToneKnob{QStringLiteral("Subwoofer"), kSubwoofer, *sub, store_.toneLevel(kSubwoofer)};
    }
    s.extraBass = store_.supportsExtraBass();
    s.surroundAI = store_.supportsSurroundAI();
    const auto status = store_.currentStatus();
    s.on = status && status->power == QStringLiteral("on");
    s.extraBassLit = status && status->extraBass.value_or(false);
    s.surroundAILit = status && status->surroundAi.value_or(false);
    return s;
}

void SoundPanelModel::turn(const QString &levelName, double value)
{
    if (!std::isfinite(value))
        return;
    const double level = std::round(value);
    const Zone zone = store_.selectedZone();
    const QString key = levelName + QLatin1Char('.') + rawValue(zone);
    ReceiverStore::CommandBuilder builder;
    if (levelName == kBass)
        builder = ReceiverStore::bassCommand(zone, store_.toneControlMode());
    else if (levelName == kTreble)
        builder = ReceiverStore::trebleCommand(zone, store_.toneControlMode());
    else if (levelName == kSubwoofer)
        builder = ReceiverStore::subwooferCommand(zone);
    else
        return;
    store_.sendThrottled(key, builder, level);
}

void SoundPanelModel::pressExtraBass()
{
    const auto status = store_.currentStatus();
    const bool on = !(status && status->extraBass.value_or(false));
    const Zone zone = store_.selectedZone();
    store_.editZoneStatus(zone, [on](ZoneStatus &s) { s.extraBass = on; });
    store_.send(YXCCommand::setExtraBass(zone, on));
}

void SoundPanelModel::pressSurroundAI()
{
    const auto status = store_.currentStatus();
    store_.setSurroundAI(!(status && status->surroundAi.value_or(false)));
}

} // namespace tw
