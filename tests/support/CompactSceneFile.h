#pragma once
// A valid scene file of an exact size, as another program may write it: one line of scenes,
// padded with spaces before the closing bracket.

#include <QByteArray>
#include <QString>

namespace tw::test {

// `count` is set to the scenes it holds ("Scene 000000", "Scene 000001", ...). `size` must leave
// room for the brackets.
inline QByteArray compactSceneFile(qint64 size, int *count)
{
    QByteArray text("[");
    int made = 0;
    for (;;) {
        const QByteArray scene = QStringLiteral(R"(%1{"input":"HDMI1","name":"Scene %2","power":"on","volumeDb":-30})")
                                     .arg(made == 0 ? QString() : QStringLiteral(","))
                                     .arg(made, 6, 10, QLatin1Char('0'))
                                     .toUtf8();
        if (text.size() + scene.size() + 1 > size)
            break;
        text += scene;
        ++made;
    }
    text += QByteArray(size - text.size() - 1, ' ') + "]";
    *count = made;
    return text;
}

} // namespace tw::test
