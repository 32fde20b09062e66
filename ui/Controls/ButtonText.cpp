/*
 * Doubles ampersands against Qt's mnemonic parsing in a button's visible text, while the
 * accessible name gets the text unchanged.
 */
#include "ui/Controls/ButtonText.h"

#include <QAbstractButton>

namespace tw {

QString mnemonicFree(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void setShownText(QAbstractButton &button, const QString &text)
{
    button.setText(mnemonicFree(text));
    button.setShortcut(QKeySequence());
    button.setAccessibleName(text);
}

} // namespace tw
