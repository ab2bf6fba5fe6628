/*
 * Cleans up typed codes, reads the route's message and adjusts colours, without keeping any state.
 */
#include "auth_helpers.h"

#include "auth/auth_types.h"
#include "core/text_helpers.h"

#include <algorithm>

QString AuthHelpers::filterCode(const QString &text, int length)
{
    // With length 2, "a1-۲3" gives "123" and then "12". A negative length counts as 0, because
    // QString::left would return the whole text for it.
    QString digits;
    for (const QChar c : toEnglishDigits(text)) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits.left(std::max(0, length));
}

QString AuthHelpers::screenMessage(const QVariant &routeArguments)
{
    if (!routeArguments.canConvert<AuthScreenArgs>())
        return {};
    return routeArguments.value<AuthScreenArgs>().messageText();
}

QColor AuthHelpers::shiftLightness(const QColor &color, double delta)
{
    const QColor hsl = color.toHsl();
    const double l = std::clamp(hsl.lightnessF() + delta, 0.0, 1.0);
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), l, hsl.alphaF()).toRgb();
}
