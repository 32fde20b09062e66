/*
 * Makes a small label with widened letter spacing, its capitals put into the text itself and not
 * just the font.
 */
#include "ui/SpotifyBrowser/BrowserHeading.h"

#include "ui/Controls/PanelColors.h"

#include <QLabel>

namespace tw {

QLabel *trackedHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text.toUpper(), parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, whiteLevel(0.86, 0.85));
    label->setPalette(palette);
    // Taken once from the upper-cased text; a later setText on the label would leave this
    // description unchanged.
    label->setAccessibleDescription(label->text());
    return label;
}

} // namespace tw
