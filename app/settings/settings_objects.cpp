/*
 * Adds the "settings" route, which shows SettingsScreen.qml, to the navigator it is given.
 */
#include "settings/settings_objects.h"

#include "core/navigator.h"

void registerSettingsRoutes(Navigator &navigator)
{
    using Kind = Navigator::RouteKind;
    navigator.addRoute({QStringLiteral("settings"), QStringLiteral("settings/qml/SettingsScreen.qml"), Kind::standard, false});
}
