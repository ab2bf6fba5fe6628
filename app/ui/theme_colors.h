#pragma once
#include "core/preference_state.h"

#include <QColor>
#include <QList>

/// The colours of one appearance, by role. Every colour a screen draws with comes
/// from here (through `Theme`), so both appearances cover every screen.
struct PaletteColors
{
    QColor primary;         ///< buttons, focus, selection, links
    QColor textOnPrimary;   ///< text and icons on primary
    QColor secondary;
    QColor surface;         ///< cards, fields, dialogs, bars, sheets
    QColor mainText;
    QColor mutedText;       ///< labels, secondary lines, unselected icons
    QColor faintText;       ///< hints, disabled text
    QColor surfaceHighest;  ///< disabled chips, switch track off, hovered rows
    QColor selectionTint;   ///< bar indicator, selected chip and row, disabled button
    QColor outline;         ///< borders, dividers
    QColor error;
    QColor textOnError;
    QColor background;      ///< page and app bar background
    QColor brand;           ///< the brand's violet under white text (brand panel, greeting card)
    QColor textOnBrand;
    QColor inverseSurface;  ///< snack bars and tooltips
    QColor inverseText;
    QColor success;         ///< the "connected" dot and the like
    QColor barrier;         ///< the dimming behind dialogs and sheets
    // The previews' stage: media and documents on black, whatever the appearance.
    QColor previewBackground;
    QColor previewText;
    QColor previewMutedText;
    QColor previewPanel;    ///< the page strip behind PDF pages
    QColor previewOverlay;  ///< controls floating over a preview
    QColor previewOutline;

    static const PaletteColors &light();
    static const PaletteColors &dark();

    /// A foreground drawn as text on a background, named for the test's report.
    struct TextPair
    {
        const char *name;
        QColor PaletteColors::*foreground;
        QColor PaletteColors::*background;
    };
    /// Every pairing of text and background the screens use (disabled text is
    /// left out: it is meant to recede).
    static const QList<TextPair> &textPairs();
};

/// WCAG 2 contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor &a, const QColor &b);

/// Whether the app draws in its dark colours: the stored mode, or for "system"
/// the desktop's preference.
bool usesDarkColors(PreferenceState::ThemeMode mode, bool systemPrefersDark);
