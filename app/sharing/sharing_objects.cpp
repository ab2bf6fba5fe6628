/*
 * Ties the sharing screens to their route names and supplies the factories for the objects they
 * share.
 */
#include "sharing/sharing_objects.h"

#include "core/desktop_opener.h"

#include "core/navigator.h"
#include "core/registry.h"
#include "sharing/contacts.h"
#include "sharing/share_facility.h"

void registerSharingRoutes(Navigator &navigator)
{
    // Both take {entryId} of an entry the entry cache holds.
    using Kind = Navigator::RouteKind;
    navigator.addRoute({QStringLiteral("manageUsers"), QStringLiteral("sharing/qml/ManageUsersScreen.qml"), Kind::standard, true});
    navigator.addRoute({QStringLiteral("shareableLink"), QStringLiteral("sharing/qml/ShareableLinkScreen.qml"), Kind::standard, true});
}

void registerSharingObjects(Registry &registry)
{
    registry.lazy<Contacts>([](Registry &) { return new NoContacts(); });
    // The opener is looked up when this factory runs, not at registration. SystemShareFacility
    // accepts a null one, and its share then answers false.
    registry.lazy<ShareFacility>([](Registry &r) { return new SystemShareFacility(r.get<DesktopOpener>()); });
}
