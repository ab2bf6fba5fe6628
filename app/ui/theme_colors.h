#pragma once
#include "core/preference_state.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
class SystemColorScheme;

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

/// The current appearance's colours for QML (read through `Theme`); follows the
/// theme preference and, for "system", the desktop's colour scheme. Without the
/// app's shared objects (QML tests) it is light unless `dark` is set.
class ThemeColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor textOnPrimary READ textOnPrimary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor mainText READ mainText NOTIFY changed)
    Q_PROPERTY(QColor mutedText READ mutedText NOTIFY changed)
    Q_PROPERTY(QColor faintText READ faintText NOTIFY changed)
    Q_PROPERTY(QColor surfaceHighest READ surfaceHighest NOTIFY changed)
    Q_PROPERTY(QColor selectionTint READ selectionTint NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor textOnError READ textOnError NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor brand READ brand NOTIFY changed)
    Q_PROPERTY(QColor textOnBrand READ textOnBrand NOTIFY changed)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY changed)
    Q_PROPERTY(QColor inverseText READ inverseText NOTIFY changed)
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor barrier READ barrier NOTIFY changed)
    Q_PROPERTY(QColor previewBackground READ previewBackground NOTIFY changed)
    Q_PROPERTY(QColor previewText READ previewText NOTIFY changed)
    Q_PROPERTY(QColor previewMutedText READ previewMutedText NOTIFY changed)
    Q_PROPERTY(QColor previewPanel READ previewPanel NOTIFY changed)
    Q_PROPERTY(QColor previewOverlay READ previewOverlay NOTIFY changed)
    Q_PROPERTY(QColor previewOutline READ previewOutline NOTIFY changed)
public:
    [[nodiscard]] QColor primary() const { return current().primary; }
    [[nodiscard]] QColor textOnPrimary() const { return current().textOnPrimary; }
    [[nodiscard]] QColor secondary() const { return current().secondary; }
    [[nodiscard]] QColor surface() const { return current().surface; }
    [[nodiscard]] QColor mainText() const { return current().mainText; }
    [[nodiscard]] QColor mutedText() const { return current().mutedText; }
    [[nodiscard]] QColor faintText() const { return current().faintText; }
    [[nodiscard]] QColor surfaceHighest() const { return current().surfaceHighest; }
    [[nodiscard]] QColor selectionTint() const { return current().selectionTint; }
    [[nodiscard]] QColor outline() const { return current().outline; }
    [[nodiscard]] QColor error() const { return current().error; }
    [[nodiscard]] QColor textOnError() const { return current().textOnError; }
    [[nodiscard]] QColor background() const { return current().background; }
    [[nodiscard]] QColor brand() const { return current().brand; }
    [[nodiscard]] QColor textOnBrand() const { return current().textOnBrand; }
    [[nodiscard]] QColor inverseSurface() const { return current().inverseSurface; }
    [[nodiscard]] QColor inverseText() const { return current().inverseText; }
    [[nodiscard]] QColor success() const { return current().success; }
    [[nodiscard]] QColor barrier() const { return current().barrier; }
    [[nodiscard]] QColor previewBackground() const { return current().previewBackground; }
    [[nodiscard]] QColor previewText() const { return current().previewText; }
    [[nodiscard]] QColor previewMutedText() const { return current().previewMutedText; }
    [[nodiscard]] QColor previewPanel() const { return current().previewPanel; }
    [[nodiscard]] QColor previewOverlay() const { return current().previewOverlay; }
    [[nodiscard]] QColor previewOutline() const { return current().previewOutline; }

    static ThemeColors *create(QQmlEngine *, QJSEngine *);

    /// Follows these two (either may be null).
    ThemeColors(PreferenceState *preferences, SystemColorScheme *system, QObject *parent = nullptr);

    [[nodiscard]] bool dark() const { return _dark; }
    /// Sets the appearance until the preference or the desktop next changes.
    void setDark(bool dark);
    [[nodiscard]] const PaletteColors &current() const
    {
        return _dark ? PaletteColors::dark() : PaletteColors::light();
    }

Q_SIGNALS:
    void changed();

private:
    void _follow();

    QPointer<PreferenceState> _preferences;
    QPointer<SystemColorScheme> _system;
    bool _dark = false;
};
