#pragma once
// A picture's bytes as a server would send them: a PNG of one colour.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace tw::test {

inline QByteArray pngBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace tw::test
