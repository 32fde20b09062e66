// The scene file's text, put together from each scene's kept piece: byte for byte what
// QJsonDocument writes for the whole array, through a run of files where scenes come, go,
// change and stay.
#include "ReceiverAPI/SceneFileText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace tw;
using ReceiverAPI::PowerState;
using ReceiverAPI::Zone;

namespace {

// The expected bytes, built afresh from each scene's toJson on every call, so nothing from an
// earlier file can leak into the reference the encoder is compared with.
QByteArray wholeDocument(const QList<ReceiverScene> &scenes)
{
    QJsonArray array;
    for (const ReceiverScene &scene : scenes)
        array.append(scene.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

ReceiverScene scene(const QString &name, std::optional<double> volume = std::nullopt)
{
    ReceiverScene s;
    s.name = name;
    s.volumeDb = volume;
    return s;
}

} // namespace

TEST(SceneFileText, WritesWhatTheWholeDocumentWouldThroughEveryChange)
{
    // The name mixes a quote, a backslash, a line break, a two-byte UTF-8 letter and a character
    // outside the BMP, so both escaping and multi-byte output are compared.
    ReceiverScene full = scene(QStringLiteral("Full \"quoted\" \\ line\nbreak Caf\u00e9 \U0001F3B5"), -40.5);
    full.power = PowerState::on;
    full.zone = Zone::zone2;
    full.input = QStringLiteral("HDMI1");
    full.soundMode = QStringLiteral("7ch Stereo");
    full.bass = 1.5;
    full.treble = -2;
    full.sub = 0;
    ReceiverScene standby = scene(QStringLiteral("Night"));
    standby.power = PowerState::standby;
    QList<ReceiverScene> many;
    for (int i = 0; i < 50; ++i)
        many << scene(QStringLiteral("Scene %1").arg(i), -60 + i * 0.5);
    QList<ReceiverScene> manyChanged = many;
    // The indexes depend on this order: Scene 20 goes from -50 to -10 and Scene 30 is removed
    // before the insert at 5 shifts what follows. The list still holds 50 scenes.
    manyChanged[20].volumeDb = -10;
    manyChanged.removeAt(30);
    manyChanged.insert(5, scene(QStringLiteral("New")));

    // Order matters, as each entry is encoded after the one above it. The step from 0.0 to -0.0 is
    // there because the two compare equal in C++, so equality alone would not show that the scene
    // changed.
    const struct {
        const char *name;
        QList<ReceiverScene> scenes;
    } files[] = {
        {"no scenes", {}},
        {"a name alone", {scene(QStringLiteral("Dusk"))}},
        {"every field, a name that needs escapes", {full, standby}},
        {"the same again", {full, standby}},
        {"a value changed", {scene(QStringLiteral("Dusk"), 0.0), standby}},
        {"zero written as minus zero", {scene(QStringLiteral("Dusk"), -0.0), standby}},
        {"and back", {scene(QStringLiteral("Dusk"), 0.0), standby}},
        {"a name twice, from a hand-written file", {scene(QStringLiteral("Dusk"), -1), scene(QStringLiteral("Dusk"), -2)}},
        {"many", many},
        {"many, one changed, one gone, one new", manyChanged},
        {"none again", {}},
    };
    // One encoder serves all the files; a new one per file would have no kept pieces to reuse or
    // replace.
    SceneFileText text;
    for (const auto &file : files)
        EXPECT_EQ(text.encode(file.scenes), wholeDocument(file.scenes)) << file.name;
}
