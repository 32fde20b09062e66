/*
 * Turns scenes and receiver statuses into display text, and a status plus a set of keys into a
 * scene. The key strings tie the functions together: sceneFields() hands them out with the rows,
 * defaultSceneKeys() picks the ones ticked at first, and sceneFromStatus() tests for them. A key
 * changed in one place must change in all three.
 */
#include "ui/Settings/SceneText.h"

#include "ui/Controls/DecibelText.h"

#include <QStringList>

namespace tw {
namespace {
using ReceiverAPI::PowerState;
using ReceiverAPI::Zone;

QString powerText(PowerState power)
{
    // Any state other than standby reads as "On".
    return power == PowerState::standby ? QStringLiteral("Standby") : QStringLiteral("On");
}
} // namespace

QString signedDecibelText(double x)
{
    // The test looks at x itself, so zero gets no sign; the minus of a negative value comes from
    // halfDecibelText().
    return (x > 0 ? QStringLiteral("+") : QString()) + halfDecibelText(x);
}

QString sceneSummary(const ReceiverScene &scene)
{
    // Absent parts add no separator. Zone main, power on, volume -30 and bass 2 give "Main · On ·
    // -30.0 dB · bass +2.0": the volume has a unit but no plus sign, the tone values the reverse.
    QStringList parts;
    if (scene.zone)
        parts << (*scene.zone == Zone::zone2 ? QStringLiteral("Zone 2") : QStringLiteral("Main"));
    if (scene.power)
        parts << powerText(*scene.power);
    if (scene.input)
        parts << *scene.input;
    if (scene.soundMode)
        parts << *scene.soundMode;
    if (scene.volumeDb)
        parts << halfDecibelText(*scene.volumeDb) + QStringLiteral(" dB");
    if (scene.bass)
        parts << QStringLiteral("bass ") + signedDecibelText(*scene.bass);
    if (scene.treble)
        parts << QStringLiteral("treble ") + signedDecibelText(*scene.treble);
    if (scene.sub)
        parts << QStringLiteral("sub ") + signedDecibelText(*scene.sub);
    return parts.join(QStringLiteral(" \u00b7 "));
}

QList<SceneField> sceneFields(const ReceiverStatus &status)
{
    const auto tone = [](double v) { return signedDecibelText(v) + QStringLiteral(" dB"); };
    QList<SceneField> fields{{QStringLiteral("power"), QStringLiteral("Power"), powerText(status.power)},
                             {QStringLiteral("input"), QStringLiteral("Input"), status.input}};
    if (status.soundMode)
        fields.append({QStringLiteral("soundMode"), QStringLiteral("Sound mode"), *status.soundMode});
    fields.append({QStringLiteral("volumeDb"), QStringLiteral("Volume"), halfDecibelText(status.volumeDb) + QStringLiteral(" dB")});
    if (status.bass)
        fields.append({QStringLiteral("bass"), QStringLiteral("Bass"), tone(*status.bass)});
    if (status.treble)
        fields.append({QStringLiteral("treble"), QStringLiteral("Treble"), tone(*status.treble)});
    if (status.subwoofer)
        fields.append({QStringLiteral("sub"), QStringLiteral("Subwoofer"), tone(*status.subwoofer)});
    return fields;
}

QSet<QString> defaultSceneKeys()
{
    // Bass, treble and subwoofer start unticked, so a scene leaves them out unless the user adds
    // them.
    return {QStringLiteral("power"), QStringLiteral("input"), QStringLiteral("soundMode"), QStringLiteral("volumeDb")};
}

ReceiverScene sceneFromStatus(const QString &name, const ReceiverStatus &status, const QSet<QString> &include)
{
    ReceiverScene scene;
    scene.name = name;
    // The zone is set whatever the keys say, since it has no row of its own to tick.
    scene.zone = status.zone;
    if (include.contains(QStringLiteral("power")))
        scene.power = status.power;
    if (include.contains(QStringLiteral("input")))
        scene.input = status.input;
    // A key may be included though the status has no such value, as with the default "soundMode";
    // the scene's field then stays empty.
    if (include.contains(QStringLiteral("soundMode")))
        scene.soundMode = status.soundMode;
    if (include.contains(QStringLiteral("volumeDb")))
        scene.volumeDb = status.volumeDb;
    if (include.contains(QStringLiteral("bass")))
        scene.bass = status.bass;
    if (include.contains(QStringLiteral("treble")))
        scene.treble = status.treble;
    // The key and the scene say "sub" where the status says "subwoofer".
    if (include.contains(QStringLiteral("sub")))
        scene.sub = status.subwoofer;
    return scene;
}

} // namespace tw
