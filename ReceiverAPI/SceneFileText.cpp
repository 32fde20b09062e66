#include "ReceiverAPI/SceneFileText.h"

#include <QJsonDocument>

#include <bit>
#include <cstdint>
#include <optional>

namespace tw {
namespace {

// Four spaces a level, as QJsonDocument indents.
const QByteArray kIndent(4, ' ');

bool sameNumber(const std::optional<double> &a, const std::optional<double> &b)
{
    // Bit for bit: 0 and -0 compare equal but are written differently.
    return a.has_value() == b.has_value() && (!a || std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b));
}

// Whether two scenes are written the same.
bool writtenAlike(const ReceiverScene &a, const ReceiverScene &b)
{
    return a.name == b.name && a.power == b.power && a.zone == b.zone && a.input == b.input
        && a.soundMode == b.soundMode && sameNumber(a.volumeDb, b.volumeDb) && sameNumber(a.bass, b.bass)
        && sameNumber(a.treble, b.treble) && sameNumber(a.sub, b.sub);
}

// The scene as an element of the file's array: its object one level in, without the line end.
QByteArray pieceOf(const ReceiverScene &scene)
{
    QByteArray object = QJsonDocument(scene.toJson()).toJson(QJsonDocument::Indented);
    object.chop(1); // the document's final line end
    return kIndent + object.replace('\n', '\n' + kIndent);
}

} // namespace

const QByteArray &SceneFileText::piece(const ReceiverScene &scene, QHash<QString, Piece> &kept)
{
    const auto old = pieces_.constFind(scene.name);
    if (old != pieces_.cend() && writtenAlike(old->scene, scene))
        return kept.insert(scene.name, *old)->text;
    return kept.insert(scene.name, Piece{scene, pieceOf(scene)})->text;
}

QByteArray SceneFileText::encode(const QList<ReceiverScene> &scenes)
{
    QHash<QString, Piece> kept;
    kept.reserve(scenes.size());
    QByteArray text("[\n");
    for (qsizetype i = 0; i < scenes.size(); ++i) {
        if (i > 0)
            text += ",\n";
        text += piece(scenes.at(i), kept);
    }
    text += scenes.isEmpty() ? "]\n" : "\n]\n";
    pieces_ = std::move(kept);
    return text;
}

} // namespace tw
