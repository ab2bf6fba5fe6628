#include "setup/app_registration.h"

#include "auth/auth_objects.h"
#include "drive/drive_objects.h"
#include "entries/entries_objects.h"
#include "mount/mount_objects.h"
#include "preview/preview_objects.h"
#include "settings/settings_objects.h"
#include "sharing/sharing_objects.h"
#include "transfers/transfer_objects.h"

void registerAppRoutes(Navigator &navigator)
{
    // The drive's browsing pages come before the features and its other pages
    // after them: the order of the app's route table since its first version.
    registerAuthRoutes(navigator);
    registerDriveListRoutes(navigator);
    registerSharingRoutes(navigator);
    registerPreviewRoutes(navigator);
    registerSettingsRoutes(navigator);
    registerTransferRoutes(navigator);
    registerDrivePageRoutes(navigator);
}

void registerAppObjects(Registry &registry, std::optional<QString> storedUserRecord)
{
    registerEntriesObjects(registry);
    registerTransferObjects(registry);
    registerDriveObjects(registry, std::move(storedUserRecord));
    registerSharingObjects(registry);
    registerPreviewObjects(registry);
    registerMountObjects(registry);
}
