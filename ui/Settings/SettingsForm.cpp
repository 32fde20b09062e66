#include "ui/Settings/SettingsForm.h"

#include "ui/Controls/ElidedLabel.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {
// How far secondary text fades towards the background, and the least contrast it keeps.
constexpr double kSecondaryFade = 0.45;
constexpr double kReadableContrast = 4.5;

// A footnote's name, smaller type and secondary colour (worked out from the label unless given).
void setFootnoteLook(QLabel &label, const QString &name, const std::optional<QColor> &colour = std::nullopt)
{
    label.setObjectName(name);
    QFont font = label.font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label.setFont(font);
    setTextColour(label, colour ? *colour : secondaryTextColour(label));
}
} // namespace

QLabel *footnoteLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFootnoteLook(*label, name);
    return label;
}

ElidedLabel *footnoteLine(QWidget *parent, const QString &name, const std::optional<QColor> &colour)
{
    auto *label = new ElidedLabel(parent);
    setFootnoteLook(*label, name, colour);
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

QColor readableOn(const QColor &wanted, const QColor &background)
{
    if (contrastRatio(wanted, background) >= kReadableContrast)
        return wanted;
    // Away from the background's lightness, one 8-bit step of lightness at a time.
    const double direction = contrastRatio(background, Qt::black) > contrastRatio(background, Qt::white) ? -1.0 : 1.0;
    const QColor hsl = wanted.toHsl();
    float hue = 0.0f, saturation = 0.0f, lightness = 0.0f, alpha = 1.0f;
    hsl.getHslF(&hue, &saturation, &lightness, &alpha);
    for (int step = 1; step <= 255; ++step) {
        const double l = std::clamp(double(lightness) + direction * step / 255.0, 0.0, 1.0);
        // Whole 8-bit channels, as the colour is painted.
        const QColor candidate = QColor(QColor::fromHslF(hue, saturation, float(l)).rgb());
        if (contrastRatio(candidate, background) >= kReadableContrast)
            return candidate;
    }
    return direction < 0 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor backgroundBehind(const QWidget &widget)
{
    const QColor window = widget.palette().color(QPalette::Active, QPalette::Window);
    for (const QWidget *w = &widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const auto *box = qobject_cast<const QGroupBox *>(w);
        if (!box)
            continue;
        // The style may shade a section's inside: draw an empty section's frame on the window
        // colour and take the colour in its middle.
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.rect = QRect(0, 0, 120, 120);
        option.text = box->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame;
        QImage image(option.rect.size(), QImage::Format_RGB32);
        image.fill(window);
        QPainter painter(&image);
        box->style()->drawPrimitive(QStyle::PE_FrameGroupBox, &option, &painter, box);
        painter.end();
        return image.pixelColor(60, 90);
    }
    return window;
}

QColor secondaryTextColour(const QWidget &widget)
{
    // The text colour faded towards the background, but never below the contrast that small
    // text needs to be read (4.5:1).
    const QColor text = widget.palette().color(QPalette::Active, QPalette::WindowText);
    const QColor background = backgroundBehind(widget);
    const auto fade = [&](float from, float to) { return from + (to - from) * float(kSecondaryFade); };
    const QColor faded = QColor::fromRgbF(fade(text.redF(), background.redF()), fade(text.greenF(), background.greenF()),
                                          fade(text.blueF(), background.blueF()));
    return readableOn(QColor(faded.rgb()), background);
}

QColor errorTextColour(const QWidget &widget)
{
    return readableOn(QColor(0xc5, 0x22, 0x1f), backgroundBehind(widget));
}

QColor successTextColour(const QWidget &widget)
{
    return readableOn(QColor(0x1e, 0x8e, 0x3e), backgroundBehind(widget));
}

} // namespace tw
