/*
 * Gives QML one object to read colours, text styles and sizes from. A single flag, _dark, selects
 * one of two palettes, and the colour getters go through it at the moment of the call, so flipping
 * it and emitting changed() is enough to restyle what is bound to them. Sizes, radii, spacings and
 * font families are const members, the same in both looks. The flag moves through setDark(),
 * called from outside or by _follow() when a watched source changes.
 */
#pragma once
#include "ui/theme_colors.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Names are enough here: create() takes the two engine types as unnamed pointers, and the other
// two are held through QPointer. The .cpp includes the full preference and colour scheme headers,
// which connect() and the calls on them need.
class QQmlEngine;
class QJSEngine;
class PreferenceState;
class SystemColorScheme;

/// The app's one look for QML (`Theme`): the colours of the current appearance,
/// light or dark, which follow the theme preference and, for "system", the
/// desktop's colour scheme; the fonts, text styles, shapes, spacings and sizes.
/// In C++ rather than a QML singleton: a QML singleton would have to import the
/// module for the colours, and that module's other singletons use it (a cycle).
/// Without the app's shared objects (QML tests) it is light unless `dark` is set.
class AppTheme : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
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
    Q_PROPERTY(QColor previewBackground READ previewBackground NOTIFY changed)
    Q_PROPERTY(QColor previewText READ previewText NOTIFY changed)
    Q_PROPERTY(QColor previewMutedText READ previewMutedText NOTIFY changed)
    Q_PROPERTY(QColor previewPanel READ previewPanel NOTIFY changed)
    Q_PROPERTY(QColor previewOverlay READ previewOverlay NOTIFY changed)
    Q_PROPERTY(QColor previewOutline READ previewOutline NOTIFY changed)
    Q_PROPERTY(QColor barrier READ barrier NOTIFY changed)
    Q_PROPERTY(QColor hoverWash READ hoverWash NOTIFY changed)
    Q_PROPERTY(QColor pressWash READ pressWash NOTIFY changed)
    Q_PROPERTY(QColor bodyText READ bodyText NOTIFY changed)
    Q_PROPERTY(QColor dialogBarrier READ dialogBarrier NOTIFY changed)
    Q_PROPERTY(QColor sheetBarrier READ sheetBarrier NOTIFY changed)
    Q_PROPERTY(QString fontFamily MEMBER fontFamily CONSTANT)
    Q_PROPERTY(QString textFontFamily MEMBER textFontFamily CONSTANT)
    Q_PROPERTY(QString iconFontFamily MEMBER iconFontFamily CONSTANT)
    Q_PROPERTY(int displayLarge MEMBER displayLarge CONSTANT)
    Q_PROPERTY(int displayMedium MEMBER displayMedium CONSTANT)
    Q_PROPERTY(int displaySmall MEMBER displaySmall CONSTANT)
    Q_PROPERTY(int headlineLarge MEMBER headlineLarge CONSTANT)
    Q_PROPERTY(int headlineMedium MEMBER headlineMedium CONSTANT)
    Q_PROPERTY(int headlineSmall MEMBER headlineSmall CONSTANT)
    Q_PROPERTY(int titleLarge MEMBER titleLarge CONSTANT)
    Q_PROPERTY(int titleMedium MEMBER titleMedium CONSTANT)
    Q_PROPERTY(int titleSmall MEMBER titleSmall CONSTANT)
    Q_PROPERTY(int bodyLarge MEMBER bodyLarge CONSTANT)
    Q_PROPERTY(int bodyMedium MEMBER bodyMedium CONSTANT)
    Q_PROPERTY(int bodySmall MEMBER bodySmall CONSTANT)
    Q_PROPERTY(int labelLarge MEMBER labelLarge CONSTANT)
    Q_PROPERTY(int labelMedium MEMBER labelMedium CONSTANT)
    Q_PROPERTY(int labelSmall MEMBER labelSmall CONSTANT)
    Q_PROPERTY(int radiusField MEMBER radiusField CONSTANT)
    Q_PROPERTY(int radiusButton MEMBER radiusButton CONSTANT)
    Q_PROPERTY(int radiusCard MEMBER radiusCard CONSTANT)
    Q_PROPERTY(int radiusDialog MEMBER radiusDialog CONSTANT)
    Q_PROPERTY(int radiusChip MEMBER radiusChip CONSTANT)
    Q_PROPERTY(int radiusFab MEMBER radiusFab CONSTANT)
    Q_PROPERTY(int radiusSheet MEMBER radiusSheet CONSTANT)
    /// Rows, tiles and segments, and the focus ring around them.
    Q_PROPERTY(int radiusRow MEMBER radiusRow CONSTANT)
    /// Spacing: the gaps, margins and paddings of the screens, smallest to largest.
    Q_PROPERTY(int spacingTiny MEMBER spacingTiny CONSTANT)
    Q_PROPERTY(int spacingXSmall MEMBER spacingXSmall CONSTANT)
    Q_PROPERTY(int spacingCompact MEMBER spacingCompact CONSTANT)
    Q_PROPERTY(int spacingSmall MEMBER spacingSmall CONSTANT)
    Q_PROPERTY(int spacingSnug MEMBER spacingSnug CONSTANT)
    Q_PROPERTY(int spacingMedium MEMBER spacingMedium CONSTANT)
    Q_PROPERTY(int spacingLarge MEMBER spacingLarge CONSTANT)
    Q_PROPERTY(int spacingRoomy MEMBER spacingRoomy CONSTANT)
    Q_PROPERTY(int spacingXLarge MEMBER spacingXLarge CONSTANT)
    Q_PROPERTY(int spacingHuge MEMBER spacingHuge CONSTANT)
    /// The inset of a page's content from the window's sides.
    Q_PROPERTY(int pageMargin MEMBER pageMargin CONSTANT)
    Q_PROPERTY(int buttonHeight MEMBER buttonHeight CONSTANT)
    Q_PROPERTY(int iconSize MEMBER iconSize CONSTANT)
    Q_PROPERTY(int iconSizeXSmall MEMBER iconSizeXSmall CONSTANT)
    Q_PROPERTY(int iconSizeCompact MEMBER iconSizeCompact CONSTANT)
    Q_PROPERTY(int iconSizeSmall MEMBER iconSizeSmall CONSTANT)
    Q_PROPERTY(int iconSizeMedium MEMBER iconSizeMedium CONSTANT)
    Q_PROPERTY(int iconSizeLarge MEMBER iconSizeLarge CONSTANT)
    /// The height of a one-line row (sheets, settings, lists).
    Q_PROPERTY(int rowHeight MEMBER rowHeight CONSTANT)
    /// The width of a touch target around a small control.
    Q_PROPERTY(int touchTarget MEMBER touchTarget CONSTANT)
    /// The floating toolbar of the PDF preview.
    Q_PROPERTY(int previewToolbarHeight MEMBER previewToolbarHeight CONSTANT)
    Q_PROPERTY(int appBarHeight MEMBER appBarHeight CONSTANT)
    Q_PROPERTY(int bottomBarHeight MEMBER bottomBarHeight CONSTANT)
    Q_PROPERTY(int bottomSheetMaxWidth MEMBER bottomSheetMaxWidth CONSTANT)
    Q_PROPERTY(int fieldBorder MEMBER fieldBorder CONSTANT)
    Q_PROPERTY(qreal fieldBorderFocused MEMBER fieldBorderFocused CONSTANT)
    Q_PROPERTY(int dialogElevation MEMBER dialogElevation CONSTANT)
    Q_PROPERTY(int snackBarDuration MEMBER snackBarDuration CONSTANT)
    Q_PROPERTY(QVariantMap displayLargeStyle READ displayLargeStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap displayMediumStyle READ displayMediumStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap displaySmallStyle READ displaySmallStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap headlineLargeStyle READ headlineLargeStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap headlineMediumStyle READ headlineMediumStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap headlineSmallStyle READ headlineSmallStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap titleLargeStyle READ titleLargeStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap titleMediumStyle READ titleMediumStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap titleSmallStyle READ titleSmallStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap bodyLargeStyle READ bodyLargeStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap bodyMediumStyle READ bodyMediumStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap bodySmallStyle READ bodySmallStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap labelLargeStyle READ labelLargeStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap labelMediumStyle READ labelMediumStyle NOTIFY changed)
    Q_PROPERTY(QVariantMap labelSmallStyle READ labelSmallStyle NOTIFY changed)
public:
    // Looks the colour up on each call and keeps no copy, so once _dark has changed the next read
    // is right. The palette getters below work the same way.
    [[nodiscard]] QColor primary() const { return colors().primary; }
    [[nodiscard]] QColor textOnPrimary() const { return colors().textOnPrimary; }
    [[nodiscard]] QColor secondary() const { return colors().secondary; }
    [[nodiscard]] QColor surface() const { return colors().surface; }
    // The main, muted and faint text colours also go into the named text styles: body large,
    // medium and small take one each, in that order.
    [[nodiscard]] QColor mainText() const { return colors().mainText; }
    [[nodiscard]] QColor mutedText() const { return colors().mutedText; }
    [[nodiscard]] QColor faintText() const { return colors().faintText; }
    [[nodiscard]] QColor surfaceHighest() const { return colors().surfaceHighest; }
    [[nodiscard]] QColor selectionTint() const { return colors().selectionTint; }
    [[nodiscard]] QColor outline() const { return colors().outline; }
    [[nodiscard]] QColor error() const { return colors().error; }
    [[nodiscard]] QColor textOnError() const { return colors().textOnError; }
    [[nodiscard]] QColor background() const { return colors().background; }
    [[nodiscard]] QColor brand() const { return colors().brand; }
    [[nodiscard]] QColor textOnBrand() const { return colors().textOnBrand; }
    [[nodiscard]] QColor inverseSurface() const { return colors().inverseSurface; }
    [[nodiscard]] QColor inverseText() const { return colors().inverseText; }
    [[nodiscard]] QColor success() const { return colors().success; }
    [[nodiscard]] QColor previewBackground() const { return colors().previewBackground; }
    [[nodiscard]] QColor previewText() const { return colors().previewText; }
    [[nodiscard]] QColor previewMutedText() const { return colors().previewMutedText; }
    [[nodiscard]] QColor previewPanel() const { return colors().previewPanel; }
    [[nodiscard]] QColor previewOverlay() const { return colors().previewOverlay; }
    [[nodiscard]] QColor previewOutline() const { return colors().previewOutline; }
    // Read straight from the palette; the dialog and sheet barriers below are worked out
    // separately and do not use it.
    [[nodiscard]] QColor barrier() const { return colors().barrier; }
    /// A wash over a surface under the pointer or a press (black on light, white on dark).
    [[nodiscard]] QColor hoverWash() const;
    // Twice the opacity of the hover wash in both looks: 0.10 against 0.05 in light, 0.12 against
    // 0.06 in dark. Over a white surface in light, a press gives 255 × 0.90, about 230, and a
    // hover about 242.
    [[nodiscard]] QColor pressWash() const;
    /// Colour of body text (the body medium style): dialog contents, the "لغو" button.
    [[nodiscard]] QColor bodyText() const { return mutedText(); }
    // Black in both looks, stronger in dark. A channel of 200 behind it shows as 100 in light
    // (0.5) and 80 in dark (0.6).
    [[nodiscard]] QColor dialogBarrier() const;
    // Weaker than the dialog's in either look: the same 200 shows as 120 in light (0.4) and 90 in
    // dark (0.55).
    [[nodiscard]] QColor sheetBarrier() const;

    // Const, and CONSTANT in the properties: QML connects to no signal for these, so a value that
    // changed at run time would not reach the bindings. Something that depends on the appearance
    // has to be a getter with NOTIFY instead. This family is the one style() puts in its maps.
    const QString fontFamily = QStringLiteral("Vazirmatn");
    const QString textFontFamily = QStringLiteral("IranYekan");
    const QString iconFontFamily = QStringLiteral("Material Icons");
    // Font sizes by role. Roles can share a size and differ elsewhere: headlineSmall and
    // titleLarge are both 18, at weights 700 and 600; titleSmall and labelLarge are both 14 at
    // 600, but only the title carries a colour.
    const int displayLarge = 32;
    const int displayMedium = 28;
    const int displaySmall = 24;
    const int headlineLarge = 22;
    const int headlineMedium = 20;
    const int headlineSmall = 18;
    const int titleLarge = 18;
    const int titleMedium = 16;
    const int titleSmall = 14;
    const int bodyLarge = 16;
    const int bodyMedium = 14;
    const int bodySmall = 12;
    const int labelLarge = 14;
    const int labelMedium = 12;
    const int labelSmall = 11;
    const int radiusField = 16;
    const int radiusButton = 16;
    const int radiusCard = 16;
    const int radiusDialog = 24;
    const int radiusChip = 12;
    const int radiusFab = 20;
    const int radiusSheet = 16;
    const int radiusRow = 12;
    // Steps of 2 up to 12 (with 4 as the second), then of 4 up to 24, then 32. Compact (6) lies
    // between XSmall and Small, Snug (10) between Small and Medium, Roomy (20) between Large and
    // XLarge.
    const int spacingTiny = 2;
    const int spacingXSmall = 4;
    const int spacingCompact = 6;
    const int spacingSmall = 8;
    const int spacingSnug = 10;
    const int spacingMedium = 12;
    const int spacingLarge = 16;
    const int spacingRoomy = 20;
    const int spacingXLarge = 24;
    const int spacingHuge = 32;
    const int pageMargin = 16;
    const int buttonHeight = 54;
    // The plain size is not the middle one: in order they run 16 XSmall, 18 Compact, 20 Small, 22
    // Medium, 24 plain, 44 Large.
    const int iconSize = 24;
    const int iconSizeXSmall = 16;
    const int iconSizeCompact = 18;
    const int iconSizeSmall = 20;
    const int iconSizeMedium = 22;
    const int iconSizeLarge = 44;
    const int rowHeight = 56;
    const int touchTarget = 40;
    const int previewToolbarHeight = 56;
    const int appBarHeight = 56;
    const int bottomBarHeight = 72;
    const int bottomSheetMaxWidth = 640;
    const int fieldBorder = 1;
    // A qreal because an int would cut 1.8 to 1, the same as the unfocused border.
    const qreal fieldBorderFocused = 1.8;
    const int dialogElevation = 8;
    const int snackBarDuration = 4000;

    // The styles are built afresh on each read, because a map can hold a colour that depends on
    // the appearance. Displays and headlines are weight 700, titles 600, all in the main text
    // colour.
    [[nodiscard]] QVariantMap displayLargeStyle() const;
    [[nodiscard]] QVariantMap displayMediumStyle() const;
    [[nodiscard]] QVariantMap displaySmallStyle() const;
    [[nodiscard]] QVariantMap headlineLargeStyle() const;
    [[nodiscard]] QVariantMap headlineMediumStyle() const;
    [[nodiscard]] QVariantMap headlineSmallStyle() const;
    [[nodiscard]] QVariantMap titleLargeStyle() const;
    [[nodiscard]] QVariantMap titleMediumStyle() const;
    [[nodiscard]] QVariantMap titleSmallStyle() const;
    // Body styles are weight 400; the colour steps from main to muted to faint as the size goes
    // 16, 14, 12.
    [[nodiscard]] QVariantMap bodyLargeStyle() const;
    [[nodiscard]] QVariantMap bodyMediumStyle() const;
    [[nodiscard]] QVariantMap bodySmallStyle() const;
    // The three label styles set no colour, so their maps are the same in both looks. Weight is
    // 600 for large, 500 for the other two.
    [[nodiscard]] QVariantMap labelLargeStyle() const;
    [[nodiscard]] QVariantMap labelMediumStyle() const;
    [[nodiscard]] QVariantMap labelSmallStyle() const;

    /// A complete text style (family, size, weight, colour); without a colour it
    /// inherits the colour of where it is used.
    Q_INVOKABLE QVariantMap style(int size, int weight, const QVariant &color = QVariant()) const;
    /// The primary colour at an opacity (selection washes, hovered segments).
    Q_INVOKABLE QColor primaryAlpha(qreal alpha) const;

    // The engine calls this to make the singleton, as the constructor needs two arguments. Giving
    // both of them defaults would make the type default-constructible, and Qt would then use that
    // constructor and skip create(), leaving the theme without its sources.
    static AppTheme *create(QQmlEngine *, QJSEngine *);
    /// Follows these two (either may be null).
    AppTheme(PreferenceState *preferences, SystemColorScheme *system, QObject *parent = nullptr);

    [[nodiscard]] bool dark() const { return _dark; }
    /// Sets the appearance until the preference or the desktop next changes.
    void setDark(bool dark);
    // The single choice between the palettes. It returns a reference, so both functions must give
    // objects that outlive the call; the colour getters copy one field out.
    [[nodiscard]] const PaletteColors &colors() const { return _dark ? PaletteColors::dark() : PaletteColors::light(); }

Q_SIGNALS:
    // Shared by every property that depends on the appearance. setDark() emits it only when the
    // flag really flips, so setting the same value twice causes no re-evaluation.
    void changed();

private:
    // Runs on each changed() of the preferences without looking at what changed, so a hand-set
    // appearance ends there even if the theme mode stayed the same.
    void _follow();

    // Not owned. QPointer turns null when the object is destroyed, so the checks in _follow() also
    // cover a source that goes away before the theme.
    QPointer<PreferenceState> _preferences;
    QPointer<SystemColorScheme> _system;
    // Light is the start value, and it remains when there are no preferences to follow and nobody
    // calls setDark().
    bool _dark = false;
};
