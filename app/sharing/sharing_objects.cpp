#include "sharing/sharing_objects.h"

#include "core/navigator.h"

void registerSharingRoutes(Navigator &navigator)
{
    using Kind = Navigator::RouteKind;
    navigator.addRoute({QStringLiteral("manageUsers"), QStringLiteral("sharing/qml/ManageUsersScreen.qml"), Kind::standard, true});
    navigator.addRoute({QStringLiteral("shareableLink"), QStringLiteral("sharing/qml/ShareableLinkScreen.qml"), Kind::standard, true});
}
