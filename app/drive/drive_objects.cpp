#include "drive/drive_objects.h"

#include "auth/auth_state.h"
#include "core/app_http_client.h"
#include "core/local_storage.h"
#include "core/registry.h"
#include "drive/drive_log.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"
#include "drive/offlined_entries.h"
#include "drive/space_usage_state.h"
#include "transfers/transfer_queue.h"

static User cacheUser(Registry &r, const std::optional<QString> &storedRecord)
{
    if (AuthState *auth = r.get<AuthState>(); auth && auth->user())
        return *auth->user();
    if (storedRecord) {
        try {
            return User::fromRawJson(storedRecord->toUtf8());
        } catch (const std::exception &e) {
            qCWarning(lcDrive) << "stored sign-in record unreadable:" << e.what();
        }
    }
    return User();
}

void registerDriveObjects(std::optional<QString> storedUserRecord)
{
    Registry &registry = Registry::instance();
    registry.lazy<SpaceUsageState>([](Registry &r) { return new SpaceUsageState(r.get<AppHttpClient>()); });
    registry.lazy<EntryCache>([storedUserRecord](Registry &r) {
        return new EntryCache(*r.get<LocalStorage>(), cacheUser(r, storedUserRecord));
    });
    registry.lazy<OfflinedEntries>([](Registry &r) {
        return new OfflinedEntries(r.get<FileEntriesApi>(), r.get<TransferQueue>());
    });
    registry.lazy<DriveState>([](Registry &r) {
        return new DriveState(r.get<FileEntriesApi>(), r.get<EntryCache>(), r.get<OfflinedEntries>(),
                              r.get<TransferQueue>());
    });
}
