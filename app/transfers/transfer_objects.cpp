#include "transfers/transfer_objects.h"

#include "auth/auth_state.h"
#include "auth/user.h"
#include "core/json.h"
#include "core/local_storage.h"
#include "core/navigator.h"
#include "core/notifier.h"
#include "core/registry.h"
#include "core/screen_services.h"
#include "entries/file_entries_api.h"
#include "notifications/notifications.h"
#include "transfers/transfers_screen.h"
#include "transfers/download_manager.h"
#include "transfers/transfer_queue.h"
#include "transfers/upload_manager.h"

void registerTransferRoutes(Navigator &navigator)
{
    navigator.addRoute({QStringLiteral("transfers"), QStringLiteral("transfers/qml/TransfersScreen.qml"),
                        Navigator::RouteKind::standard, false});
}

void registerTransferObjects(Registry &registry)
{
    registry.lazy<DownloadManager>([](Registry &r) { return new DownloadManager(r.get<FileEntriesApi>()); });
    registry.lazy<UploadManager>([](Registry &r) { return new UploadManager(r.get<FileEntriesApi>()); });
    registry.lazy<TransferQueue>([](Registry &r) {
        // The notifications service is registered as the app's Notifier during start-up.
        // One account's transfers at a time: the one signed in, or, before the sign-in
        // is restored, the one of the stored record.
        AuthState *auth = r.get<AuthState>();
        LocalStorage *storage = r.get<LocalStorage>();
        TransferQueue::PerAccount account;
        if (auth && auth->isRestored())
            account.signedIn = auth->user() ? auth->user()->id : std::nullopt;
        else if (storage) {
            try {
                if (const std::optional<QString> record = storage->permanent.get(QString::fromLatin1(AuthState::recordKey)))
                    account.signedIn = User::fromJson(parseJson(record->toUtf8())).id;
            } catch (const std::exception &) {
                // An unreadable record signs nobody in: no transfer of anyone runs.
            }
        }
        auto *queue = new TransferQueue([&r] { return r.get<Notifier>(); }, r.get<DownloadManager>(),
                                        r.get<UploadManager>(), storage, account);
        if (auth)
            QObject::connect(auth, &AuthState::userChanged, queue, [queue, auth] {
                queue->setAccount(auth->user() ? auth->user()->id : std::nullopt);
            });
        queue->setEntriesApi(r.get<FileEntriesApi>());
        if (SnackBarPresenter *snackBars = r.get<SnackBarPresenter>())
            QObject::connect(queue, &TransferQueue::uploadsSkipped, queue,
                             [snackBars](const QString &message) { snackBars->presentSnackBar(message); });
        return queue;
    });
    // A click on a transfers notification opens the screen the same way the app
    // does, so completed transfers are cleared when it is left.
    if (auto *notifications = registry.get<Notifications>()) {
        notifications->setTransfersOpener(
            [&registry] { TransfersScreen::open(registry.get<Navigator>(), registry.get<TransferQueue>()); });
    }
}
