#pragma once
// SceneList: the reply of the scene list, an object whose one key "scenes" holds the array.

#include "ReceiverAPI/ReceiverScene.h"

#include <QList>

namespace tw {

struct SceneList {
    QList<ReceiverScene> scenes;

    JSONValue toJSONValue() const
    {
        JSONValue::Array array;
        array.reserve(static_cast<std::size_t>(scenes.size()));
        for (const ReceiverScene &scene : scenes)
            array.push_back(scene.toJSONValue());
        return JSONValue::object({{QStringLiteral("scenes"), JSONValue::array(std::move(array))}});
    }
};

} // namespace tw
