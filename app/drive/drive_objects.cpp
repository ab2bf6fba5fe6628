/*
 * Tells the navigator which QML page each drive route loads, and tells the registry how to make
 * the drive's objects. Each maker fetches what it needs from the registry when it runs, so asking
 * for one object can bring others into being. DriveState's maker also does the wiring: storage
 * changes refresh the space usage, and a change of account rebinds the cache before the open page
 * is loaded again.
 */
#include "drive/drive_objects.h"

#include "auth/auth_state.h"
#include "core/app_http_client.h"
#include "core/local_storage.h"
#include "core/navigator.h"
#include "core/preference_state.h"
#include "core/registry.h"
#include "core/screen_services.h"
#include "drive/destination_picker_state.h"
#include "drive/drive_context_actions.h"
#include "drive/drive_log.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"
#include "drive/offlined_entries.h"
#include "drive/space_usage_state.h"
#include "transfers/transfer_queue.h"

// Picks the account the cache starts with: the signed-in user, else the stored record, else a
// default User. The live user comes first because the record was read at start-up and may be out
// of date by now.
static User cacheUser(Registry &r, const std::optional<QString> &storedRecord)
{
    if (AuthState *auth = r.get<AuthState>(); auth && auth->user())
        return *auth->user();
    if (storedRecord) {
        // Parsing throws on a record it cannot read. Catching it here costs only the stored
        // account, where an escaping exception would stop the cache from being made.
        try {
            return User::fromRawJson(storedRecord->toUtf8());
        } catch (const std::exception &e) {
            qCWarning(lcDrive) << "stored sign-in record unreadable:" << e.what();
        }
    }
    return User();
}

// The first five names must match mainRoutes(), which the sidebar and the bottom bar open by name.
// "folder" is the name that isMainRouteSelected() maps to "/files".
void registerDriveListRoutes(Navigator &navigator)
{
    using Kind = Navigator::RouteKind;
    navigator.addRoute({QStringLiteral("/"), QStringLiteral("drive/qml/HomeScreen.qml"), Kind::noTransition, false});
    navigator.addRoute({QStringLiteral("/files"), QStringLiteral("drive/qml/RootScreen.qml"), Kind::noTransition, false});
    navigator.addRoute({QStringLiteral("recent"), QStringLiteral("drive/qml/RecentScreen.qml"), Kind::noTransition, false});
    navigator.addRoute({QStringLiteral("shared"), QStringLiteral("drive/qml/SharedScreen.qml"), Kind::noTransition, false});
    navigator.addRoute({QStringLiteral("starred"), QStringLiteral("drive/qml/StarredScreen.qml"), Kind::noTransition, false});
    navigator.addRoute({QStringLiteral("folder"), QStringLiteral("drive/qml/FolderScreen.qml"), Kind::noTransition, true});
}

// None of these names is in mainRoutes(), so a bottom bar tap over one of these pages pushes its
// destination instead of replacing the page.
void registerDrivePageRoutes(Navigator &navigator)
{
    using Kind = Navigator::RouteKind;
    navigator.addRoute({QStringLiteral("destinationPicker"), QStringLiteral("drive/qml/DestinationPicker.qml"),
                        Kind::notMaintained, true});
    navigator.addRoute({QStringLiteral("search"), QStringLiteral("drive/qml/SearchScreen.qml"), Kind::standard, false});
    navigator.addRoute({QStringLiteral("trash"), QStringLiteral("drive/qml/TrashScreen.qml"), Kind::standard, false});
    navigator.addRoute({QStringLiteral("offlineEntries"), QStringLiteral("drive/qml/OfflineEntriesScreen.qml"),
                        Kind::standard, false});
}

void registerDriveObjects(Registry &registry, std::optional<QString> storedUserRecord)
{
    registry.lazy<SpaceUsageState>([](Registry &r) { return new SpaceUsageState(r.get<AppHttpClient>()); });
    // The record is captured by value because the maker runs after this function has returned.
    registry.lazy<EntryCache>([storedUserRecord](Registry &r) {
        AppHttpClient *client = r.get<AppHttpClient>();
        // The storage is dereferenced, so it must be registered before the cache is first asked
        // for. The client may be absent; the address is then empty.
        return new EntryCache(*r.get<LocalStorage>(), cacheUser(r, storedUserRecord),
                              client ? client->backendAddress() : QString());
    });
    registry.lazy<OfflinedEntries>([](Registry &r) {
        return new OfflinedEntries(r.get<FileEntriesApi>(), r.get<TransferQueue>());
    });
    registry.lazy<DriveState>([](Registry &r) {
        auto *drive = new DriveState(r.get<FileEntriesApi>(), r.get<EntryCache>(), r.get<OfflinedEntries>(),
                                     r.get<TransferQueue>(), r.get<Confirmer>(), r.get<LoadingOverlay>(),
                                     r.get<PreferenceState>());
        // Uploads, copies and deletions change the space used.
        if (SpaceUsageState *usage = r.get<SpaceUsageState>())
            QObject::connect(drive, &DriveState::storageChanged, usage, &SpaceUsageState::refreshSoon);
        // Someone else signed in during the run: the listing shown and the saved
        // responses were the last account's, and the next screen showing the same
        // kind of page would keep them.
        if (AuthState *auth = r.get<AuthState>()) {
            EntryCache *cache = r.get<EntryCache>();
            // Passing `drive` as the context ends the connection when it is destroyed, so the
            // handler cannot run on a dead object.
            QObject::connect(auth, &AuthState::userChanged, drive, [auth, cache, drive] {
                // Signing out leaves the cache bound to the last account, so the same user coming
                // back keeps the listing and saved responses. Only a different id goes further.
                if (!auth->user() || !cache || auth->user()->id == cache->user().id)
                    return;
                // Rebinding must precede the reload, or the new listing would be fetched while the
                // cache still belonged to the previous account. With no active page there is
                // nothing to reload.
                cache->bindTo(*auth->user());
                if (drive->activePage())
                    drive->reload();
            });
        }
        return drive;
    });
    registry.lazy<DestinationPickerState>([](Registry &r) {
        // Takes the same registry's DriveState, making it first if no screen has asked for it yet.
        return new DestinationPickerState(r.get<DriveState>(), r.get<Navigator>(), r.get<SnackBarPresenter>(),
                                          r.get<LoadingOverlay>());
    });
    registry.lazy<DriveContextActions>([](Registry &r) {
        AuthState *auth = r.get<AuthState>();
        // Reads the id at each call instead of storing it, so the actions follow a change of
        // account. It is empty while nobody is signed in.
        auto userId = [auth]() -> std::optional<qint64> { return auth && auth->user() ? auth->user()->id : std::nullopt; };
        // This maker needs the picker, which in turn needs DriveState. DriveState's maker asks for
        // neither of the two, and it should stay that way so that the makers do not wait on each
        // other in a circle.
        return new DriveContextActions(r.get<DriveState>(), r.get<TransferQueue>(), r.get<OfflinedEntries>(), userId,
                                       r.get<DestinationPickerState>(), r.get<Navigator>(),
                                       r.get<Confirmer>(), r.get<SnackBarPresenter>());
    });
}
