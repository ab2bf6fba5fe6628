#include "preview/preview_objects.h"

#include "core/desktop_opener.h"
#include "core/local_storage.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "core/screen_services.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "drive/file_page.h"
#include "drive/offlined_entries.h"
#include "entries/file_entries_api.h"
#include "notifications/notifications.h"
#include "preview/file_preview_screen.h"
#include "preview/file_preview_state.h"

void registerPreviewRoutes(Navigator &navigator)
{
    using Kind = Navigator::RouteKind;
    navigator.addRoute({QStringLiteral("filePreview"), QStringLiteral("preview/qml/FilePreviewScreen.qml"), Kind::standard, false});
}

void registerPreviewObjects(Registry &registry)
{
    registry.lazy<FilePreviewState>([](Registry &r) {
        auto *state = new FilePreviewState(r.get<OfflinedEntries>(), r.get<LocalStorage>(), r.get<FileEntriesApi>(),
                                           r.get<LoadingOverlay>(), r.get<SnackBarPresenter>(),
                                           r.get<DesktopOpener>());
        // The preview's "more" acts on the cache's entries. An entry handed in by a
        // notification or another screen may be unknown to it; a known one is
        // newer than the copy in the route's arguments and stays.
        state->setEntryKeeper([&r](const FileEntry &entry) {
            if (EntryCache *cache = r.get<EntryCache>())
                cache->keepIfUnknown(entry);
        });
        return state;
    });
    // The notification has already opened the shares page; an entry the cache
    // knows gets its preview on top of it.
    if (auto *notifications = registry.get<Notifications>()) {
        // The drive's own page decides, not the route on top (a preview may cover it).
        // A drive state that was never made shows no page at all.
        notifications->setSharesPageCheck([&registry] {
            DriveState *drive = registry.isCreated<DriveState>() ? registry.get<DriveState>() : nullptr;
            return drive && drive->activePage() && drive->activePage()->kind() == QLatin1String("shares");
        });
        QObject::connect(notifications, &Notifications::sharedEntryRequested, notifications, [&registry](qint64 id) {
            EntryCache *cache = registry.get<EntryCache>();
            const FileEntryPtr entry = cache ? cache->get(id) : nullptr;
            if (entry)
                FilePreviewScreen::open(registry.get<Navigator>(), *entry);
        });
    }
}
