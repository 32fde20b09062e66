#include "platform/NameKey.h"

#include "platform/UnicodeText.h"

#include <QList>

namespace tw::unicode {

QString nameKey(const QString &text)
{
    // Composed form before and after, so that canonically equivalent texts get equal keys.
    const auto scalars = text.normalized(QString::NormalizationForm_C).toLower().toUcs4();
    QList<char32_t> kept;
    kept.reserve(scalars.size());
    for (char32_t scalar : scalars) {
        if (isAlphanumeric(scalar))
            kept.append(scalar);
    }
    return QString::fromUcs4(kept.constData(), kept.size()).normalized(QString::NormalizationForm_C);
}

} // namespace tw::unicode
