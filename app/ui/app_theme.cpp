/*
 * Keeps the dark flag in step with its two sources and builds the theme values that take more than
 * a palette lookup. A change of the preferences or of the desktop runs _follow(), which works out
 * the flag and hands it to setDark(), where it is stored and announced. The washes and barriers
 * pick their numbers by that flag; the named text styles differ only in what they pass to style().
 */
#include "ui/app_theme.h"

#include "core/preference_state.h"
#include "core/registry.h"
#include "core/system_color_scheme.h"

AppTheme::AppTheme(PreferenceState *preferences, SystemColorScheme *system, QObject *parent)
    : QObject(parent), _preferences(preferences), _system(system)
{
    // A missing source is skipped, since connect() on a null sender only warns and makes no
    // connection.
    if (_preferences)
        connect(_preferences, &PreferenceState::changed, this, &AppTheme::_follow);
    if (_system)
        connect(_system, &SystemColorScheme::prefersDarkChanged, this, &AppTheme::_follow);
    // Run once by hand: the signals report later changes only, and the flag must be right before
    // the first read.
    _follow();
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *)
{
    Registry &r = Registry::instance();
    return new AppTheme(r.get<PreferenceState>(), r.get<SystemColorScheme>());
}

void AppTheme::setDark(bool dark)
{
    if (dark == _dark)
        return;
    // Stored before the signal, because bindings read the getters again while it is emitted.
    _dark = dark;
    Q_EMIT changed();
}

void AppTheme::_follow()
{
    // Without preferences the flag stays as it was set by hand; a missing desktop source, by
    // contrast, counts as not dark.
    if (!_preferences)
        return;
    setDark(usesDarkColors(_preferences->themeMode(), _system && _system->prefersDark()));
}

QColor AppTheme::hoverWash() const
{
    return _dark ? QColor::fromRgbF(1, 1, 1, 0.06) : QColor::fromRgbF(0, 0, 0, 0.05);
}

QColor AppTheme::pressWash() const
{
    return _dark ? QColor::fromRgbF(1, 1, 1, 0.12) : QColor::fromRgbF(0, 0, 0, 0.10);
}

QColor AppTheme::dialogBarrier() const
{
    return QColor::fromRgbF(0, 0, 0, _dark ? 0.6 : 0.5);
}

QColor AppTheme::sheetBarrier() const
{
    return QColor::fromRgbF(0, 0, 0, _dark ? 0.55 : 0.4);
}

QColor AppTheme::primaryAlpha(qreal alpha) const
{
    QColor c = primary();
    // Replaces the palette's alpha rather than scaling it. QML tracks property reads, not calls,
    // so a binding refreshes only if it also reads a Theme property.
    c.setAlphaF(float(alpha));
    return c;
}

QVariantMap AppTheme::style(int size, int weight, const QVariant &color) const
{
    return {{QStringLiteral("family"), fontFamily},
            {QStringLiteral("size"), size},
            {QStringLiteral("weight"), weight},
            {QStringLiteral("color"), color},
            {QStringLiteral("lineHeight"), 1.0}};
}

QVariantMap AppTheme::displayLargeStyle() const
{
    return style(displayLarge, 700, QVariant::fromValue(mainText()));
}

QVariantMap AppTheme::displayMediumStyle() const
{
    return style(displayMedium, 700, QVariant::fromValue(mainText()));
}

QVariantMap AppTheme::displaySmallStyle() const
{
    return style(displaySmall, 700, QVariant::fromValue(mainText()));
}

QVariantMap AppTheme::headlineLargeStyle() const
{
    return style(headlineLarge, 700, QVariant::fromValue(mainText()));
}

QVariantMap AppTheme::headlineMediumStyle() const
{
    return style(headlineMedium, 700, QVariant::fromValue(mainText()));
}

QVariantMap AppTheme::headlineSmallStyle() const
{
    return style(headlineSmall, 700, QVariant::fromValue(mainText()));
}

QVariantMap AppTheme::titleLargeStyle() const
{
    return style(titleLarge, 600, QVariant::fromValue(mainText()));
}

QVariantMap AppTheme::titleMediumStyle() const
{
    return style(titleMedium, 600, QVariant::fromValue(mainText()));
}

QVariantMap AppTheme::titleSmallStyle() const
{
    return style(titleSmall, 600, QVariant::fromValue(mainText()));
}

QVariantMap AppTheme::bodyLargeStyle() const
{
    return style(bodyLarge, 400, QVariant::fromValue(mainText()));
}

QVariantMap AppTheme::bodyMediumStyle() const
{
    return style(bodyMedium, 400, QVariant::fromValue(mutedText()));
}

QVariantMap AppTheme::bodySmallStyle() const
{
    return style(bodySmall, 400, QVariant::fromValue(faintText()));
}

QVariantMap AppTheme::labelLargeStyle() const
{
    // The "color" key is still in the map, holding an invalid variant that QML sees as undefined.
    return style(labelLarge, 600, QVariant());
}

QVariantMap AppTheme::labelMediumStyle() const
{
    return style(labelMedium, 500, QVariant());
}

QVariantMap AppTheme::labelSmallStyle() const
{
    return style(labelSmall, 500, QVariant());
}
