/*
 * Gives the registry a factory for FileEntriesApi, which takes its client and storage from that
 * same registry.
 */
#include "entries/entries_objects.h"

#include "core/app_http_client.h"
#include "core/local_storage.h"
#include "core/registry.h"
#include "entries/file_entries_api.h"

void registerEntriesObjects(Registry &registry)
{
    registry.lazy<FileEntriesApi>([](Registry &r) {
        return new FileEntriesApi(r.get<AppHttpClient>(), r.get<LocalStorage>());
    });
}
