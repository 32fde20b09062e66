#include "ui/Controls/PlainToolTip.h"

#include <QTextDocument>
#include <QVariant>
#include <QWidget>

namespace tw {
namespace {
// The plain text last given as tooltip, to tell a description set from it from the widget's own.
constexpr char kToolTipProperty[] = "twPlainToolTip";
} // namespace

QString plainToolTip(const QString &text)
{
    // Tooltips guess at rich text; text that looks like markup is escaped and marked as such.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

void setPlainToolTip(QWidget &widget, const QString &text)
{
    const QString tip = plainToolTip(text);
    if (widget.toolTip() != tip)
        widget.setToolTip(tip);
    const QString previous = widget.property(kToolTipProperty).toString();
    if (widget.accessibleDescription().isEmpty() || widget.accessibleDescription() == previous) {
        if (widget.accessibleDescription() != text)
            widget.setAccessibleDescription(text);
    }
    widget.setProperty(kToolTipProperty, text);
}

} // namespace tw
