#pragma once
// SceneFileText: the text of the scene file, the JSON array of scenes pretty-printed as
// QJsonDocument writes it, put together from each scene's own piece. A piece is kept from one
// file to the next while its scene stays exactly the same, so that a change to one scene of
// many encodes that scene alone.

#include "ReceiverAPI/ReceiverScene.h"

#include <QByteArray>
#include <QHash>
#include <QList>

namespace tw {

class SceneFileText {
public:
    // The whole file for the scenes, in their order.
    QByteArray encode(const QList<ReceiverScene> &scenes);

private:
    struct Piece {
        ReceiverScene scene;
        QByteArray text;
    };
    const QByteArray &piece(const ReceiverScene &scene, QHash<QString, Piece> &kept);

    QHash<QString, Piece> pieces_; // by name, the pieces of the last file
};

} // namespace tw
