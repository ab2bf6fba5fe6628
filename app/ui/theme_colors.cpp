/*
 * Builds the light and dark palettes, lists which roles meet as text and background, and computes
 * the contrast ratio that such a pair yields. The dark palette starts as a copy of the light one,
 * so the light values are the base for both. The pair list names roles instead of colours, which
 * lets one list be applied to either palette. The last function is independent of the rest: it
 * turns the stored theme mode and the desktop's preference into a yes or no for dark.
 */
#include "ui/theme_colors.h"

#include <cmath>

// Built on the first call and shared from then on, so the reference stays valid while the program
// runs. The designated initialisers must keep the order in which the struct declares its fields,
// or the code does not compile.
const PaletteColors &PaletteColors::light()
{
    // The brand's light look. Three text colours are a little darker than the
    // brand's first palette so that text reads at 4.5:1 wherever it is drawn:
    // faint text (was #9B96A2, 2.9:1 on white), muted text (was #716B78, 4.3:1 on
    // the selection tint) and the error colour (was #D64545, 4.1:1 on the page).
    static const PaletteColors p{
        .primary = QColor::fromRgb(0x6E4BC3u),
        .textOnPrimary = QColor::fromRgb(0xFFFFFFu),
        .secondary = QColor::fromRgb(0x8A5DE2u),
        .surface = QColor::fromRgb(0xFFFFFFu),
        .mainText = QColor::fromRgb(0x211C29u),
        .mutedText = QColor::fromRgb(0x6A6471u),
        .faintText = QColor::fromRgb(0x736D7Au),
        .surfaceHighest = QColor::fromRgb(0xF0EBF7u),
        .selectionTint = QColor::fromRgb(0xEDE7FAu),
        .outline = QColor::fromRgb(0xE5DFEAu),
        .error = QColor::fromRgb(0xC93838u),
        .textOnError = QColor::fromRgb(0xFFFFFFu),
        .background = QColor::fromRgb(0xF9F6FCu),
        .brand = QColor::fromRgb(0x6E4BC3u),
        .textOnBrand = QColor::fromRgb(0xFFFFFFu),
        .inverseSurface = QColor::fromRgb(0x211C29u),
        .inverseText = QColor::fromRgb(0xFFFFFFu),
        .success = QColor::fromRgb(0x2FA36Bu),
        .barrier = QColor::fromRgbF(0, 0, 0, 0.54),
        .previewBackground = QColor::fromRgb(0x000000u),
        .previewText = QColor::fromRgb(0xFFFFFFu),
        .previewMutedText = QColor::fromRgbF(1, 1, 1, 0.55),
        .previewPanel = QColor::fromRgb(0x2B2B2Bu),
        .previewOverlay = QColor::fromRgbF(0, 0, 0, 0.72),
        .previewOutline = QColor::fromRgbF(1, 1, 1, 0.12),
    };
    return p;
}

const PaletteColors &PaletteColors::dark()
{
    // The same roles on dark surfaces: the violet lightened so it reads on them,
    // and dark text on it (the tonal scheme's dark roles, rounded). The previews'
    // black stage and the white text on the brand stay as they are.
    static const PaletteColors p = [] {
        // Starting from the light palette means a role not assigned below silently keeps its light
        // value, so a newly added role needs a look here too.
        PaletteColors d = light();
        d.primary = QColor::fromRgb(0xC5B1FFu);
        d.textOnPrimary = QColor::fromRgb(0x2C1768u);
        d.secondary = QColor::fromRgb(0xD3C0FFu);
        d.surface = QColor::fromRgb(0x221F28u);
        d.mainText = QColor::fromRgb(0xECE6F0u);
        d.mutedText = QColor::fromRgb(0xC2BACAu);
        d.faintText = QColor::fromRgb(0xA29BABu);
        d.surfaceHighest = QColor::fromRgb(0x36323Du);
        d.selectionTint = QColor::fromRgb(0x3D3355u);
        d.outline = QColor::fromRgb(0x49444Fu);
        d.error = QColor::fromRgb(0xFFB4ABu);
        d.textOnError = QColor::fromRgb(0x690005u);
        d.background = QColor::fromRgb(0x17151Bu);
        // Darker than the light look's brand, unlike primary, which gets lighter: the text on it
        // remains the white copied from the light palette.
        d.brand = QColor::fromRgb(0x5A3AAEu);
        // The inverse pair flips with the appearance: this is the dark main text colour, and the
        // text on it is the light look's main text colour.
        d.inverseSurface = QColor::fromRgb(0xECE6F0u);
        d.inverseText = QColor::fromRgb(0x211C29u);
        d.success = QColor::fromRgb(0x5FD39Au);
        d.barrier = QColor::fromRgbF(0, 0, 0, 0.6);
        return d;
    }();
    return p;
}

const QList<PaletteColors::TextPair> &PaletteColors::textPairs()
{
    using P = PaletteColors;
    // Pointers to members, not colours: a caller reads a pair with palette.*pair.foreground, on
    // the light or the dark palette alike.
    static const QList<TextPair> pairs{
        {"main text on surface", &P::mainText, &P::surface},
        {"main text on background", &P::mainText, &P::background},
        {"main text on highest surface", &P::mainText, &P::surfaceHighest},
        {"main text on selection", &P::mainText, &P::selectionTint},
        {"muted text on surface", &P::mutedText, &P::surface},
        {"muted text on background", &P::mutedText, &P::background},
        {"muted text on highest surface", &P::mutedText, &P::surfaceHighest},
        {"muted text on selection", &P::mutedText, &P::selectionTint},
        {"hint on surface", &P::faintText, &P::surface},
        {"hint on background", &P::faintText, &P::background},
        {"primary on surface", &P::primary, &P::surface},
        {"primary on background", &P::primary, &P::background},
        {"primary on selection", &P::primary, &P::selectionTint},
        {"text on primary", &P::textOnPrimary, &P::primary},
        {"error on surface", &P::error, &P::surface},
        {"error on background", &P::error, &P::background},
        {"text on error", &P::textOnError, &P::error},
        {"text on brand", &P::textOnBrand, &P::brand},
        {"snack bar text", &P::inverseText, &P::inverseSurface},
        {"preview text", &P::previewText, &P::previewBackground},
        {"preview text on its panel", &P::previewText, &P::previewPanel},
    };
    return pairs;
}

namespace {
// Luminance from 0 for black to 1 for white. Alpha is not read, so a translucent colour counts as
// if it were opaque.
double relativeLuminance(const QColor &c)
{
    // Undoes the sRGB curve, since luminance adds up only in linear light. Near black the curve is
    // a straight line: 10/255 (0.0392) is divided, 11/255 (0.0431) takes the power.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

// The lighter colour goes on top, so the order of the arguments does not matter. The 0.05 keeps
// the divisor above zero and sets the range: white on black gives 1.05 / 0.05 = 21, equal colours
// give 1. White on the light primary 0x6E4BC3, with luminance about 0.123, gives 1.05 / 0.173,
// about 6.1.
double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An explicit mode wins over the desktop: light with systemPrefersDark true still gives false.
bool usesDarkColors(PreferenceState::ThemeMode mode, bool systemPrefersDark)
{
    switch (mode) {
    case PreferenceState::ThemeMode::dark:
        return true;
    case PreferenceState::ThemeMode::light:
        return false;
    // Leaves the switch for the return below, where a value matching no case also ends up.
    case PreferenceState::ThemeMode::system:
        break;
    }
    return systemPrefersDark;
}
