#include "shell/colour_pairs.h"

#include <QPalette>

#include <cmath>

namespace jov {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

QColor mix(const QColor& from, const QColor& to, double share) {
    auto channel = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()));
}

// colour, moved towards toward only as far as it takes to read against background: a mark keeps as
// much of its own hue as the contrast allows.
QColor readable(const QColor& colour, const QColor& toward, const QColor& background) {
    // A little above the least, so that rounding to 8-bit channels cannot take it below.
    constexpr double wanted = leastContrast + 0.1;
    for (int step = 0; step <= 50; ++step) {
        const QColor c = mix(colour, toward, step / 50.0);
        if (contrastRatio(c, background) >= wanted)
            return c;
    }
    return toward;
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDarkPalette(const QPalette& palette) {
    return luminance(palette.color(QPalette::Base)) < luminance(palette.color(QPalette::Text));
}

ColourPair colourPair(ColourRole role, const QPalette& palette) {
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const bool dark = isDarkPalette(palette);
    switch (role) {
    case ColourRole::Criteria:
        // The form's colour 8454143 (blue-green-red 80FFFF): a pale yellow, with black text. On a
        // dark desktop a dark yellow, with the desktop's own light text.
        if (!dark)
            return {QColor(255, 255, 128), QColor(Qt::black)};
        return {QColor(77, 77, 16), readable(text, QColor(Qt::white), QColor(77, 77, 16))};
    case ColourRole::Placeholder:
    case ColourRole::PreviewSkipped:
        // Half way from the background to the text, as the toolkit greys a free text, and nearer the
        // text where that does not read.
        return {base, readable(mix(base, text, 0.5), text, base)};
    case ColourRole::PreviewStops:
        return {base, readable(QColor(Qt::red), dark ? QColor(Qt::white) : QColor(Qt::black), base)};
    case ColourRole::PreviewRepeat:
    case ColourRole::PreviewRepeatGrey: {
        // An amber that stands out from the rows around it: pale on a light desktop, deep on a dark one.
        const QColor amber = dark ? QColor(0x5c, 0x45, 0x00) : QColor(0xff, 0xe9, 0xa8);
        const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
        if (role == ColourRole::PreviewRepeat)
            return {amber, readable(text, ink, amber)};
        return {amber, readable(mix(amber, text, 0.5), ink, amber)};
    }
    case ColourRole::PreviewItalic:
    case ColourRole::FoundWords:
        return {base, readable(text, dark ? QColor(Qt::white) : QColor(Qt::black), base)};
    }
    return {base, text};
}

} // namespace jov
