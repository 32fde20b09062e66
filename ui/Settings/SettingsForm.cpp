#include "ui/Settings/SettingsForm.h"

#include <QLabel>
#include <QTextDocument>

namespace tw {

QLabel *footnoteLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    setTextColour(*label, secondaryTextColour(*label));
    return label;
}

void setTextColour(QLabel &label, const QColor &colour)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

QColor secondaryTextColour(const QWidget &widget)
{
    return widget.palette().color(QPalette::Disabled, QPalette::WindowText);
}

QString plainToolTip(const QString &text)
{
    // Tooltips guess at rich text; text that looks like markup is escaped and marked as such.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

} // namespace tw
