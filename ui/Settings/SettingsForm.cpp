#include "ui/Settings/SettingsForm.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {
// How far secondary text fades towards the background, and the least contrast it keeps.
constexpr double kSecondaryFade = 0.45;
constexpr double kSecondaryContrast = 4.5;
} // namespace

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

double contrastRatio(const QColor &a, const QColor &b)
{
    // WCAG 2 relative luminance of an sRGB colour.
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor secondaryTextColour(const QWidget &widget)
{
    // The text colour faded towards the background, but never below the contrast that small
    // text needs to be read (4.5:1).
    const QColor text = widget.palette().color(QPalette::Active, QPalette::WindowText);
    const QColor background = widget.palette().color(QPalette::Active, QPalette::Window);
    const auto mixed = [&](double t) {
        return QColor::fromRgbF(float(text.redF() + (background.redF() - text.redF()) * t),
                                float(text.greenF() + (background.greenF() - text.greenF()) * t),
                                float(text.blueF() + (background.blueF() - text.blueF()) * t));
    };
    for (double t = kSecondaryFade; t > 0.0; t -= 0.05)
        if (contrastRatio(mixed(t), background) >= kSecondaryContrast)
            return mixed(t);
    return text;
}

} // namespace tw
