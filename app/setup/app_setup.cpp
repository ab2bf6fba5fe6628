#include "setup/app_setup.h"

#include "auth/auth_state.h"
#include "core/app_config.h"
#include "core/crash_reporter.h"
#include "core/desktop_opener.h"
#include "core/file_chooser.h"
#include "core/local_storage.h"
#include "core/navigator.h"
#include "core/notifier.h"
#include "core/preference_state.h"
#include "core/registry.h"
#include "core/screen_services.h"
#include "core/system_color_scheme.h"
#include "desktop/windows.h"
#include "notifications/notifications.h"
#include "notifications/push_messaging.h"
#include "setup/app_registration.h"
#include "mount/mount_objects.h"
#include "transfers/transfer_queue.h"
#include "updates/updates_objects.h"

#include <QSqlDatabase>

#include <stdexcept>

/// Proves that the SQLite driver loads: open an in-memory database and close it.
static void probeSqlite()
{
    const QString name = QStringLiteral("abrinak-sqlite-probe");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            throw std::runtime_error("SQLite cannot be loaded");
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

/// The stored sign-in restored (the keychain answers in its own time), then the
/// queue of a signed-in user.
static QCoro::Task<> restoreSignIn(Registry &registry, AuthState *auth, bool restoreTransfers)
{
    co_await auth->init();
    // Making the queue restores it: downloads continue, running uploads start again.
    if (restoreTransfers && auth->hasUser())
        registry.get<TransferQueue>();
    // The app's window also mounts the drive as a folder when the settings say so.
    if (restoreTransfers)
        registry.get<MountController>()->apply();
}

QCoro::Task<> setUpApp(Registry &registry, AppSetupOptions options)
{
    const ScreenServices screens = options.screens;

    // Configuration, the HTTP client and the bootstrap data (or the defaults).
    auto config = std::make_unique<AppConfig>();
    co_await config->init(options.configPath, options.remoteConfig);

    // Crash reporting only with a DSN; without one nothing is reported anywhere.
    if (config->localConfig.sentryDsn)
        CrashReporter::instance()->init(*config->localConfig.sentryDsn, config->version, screens.navigator);

    // Preferences, storage, client.
    auto preferences = std::make_unique<PreferenceState>();
    auto storage = std::make_unique<LocalStorage>();
    storage->init();
    AppHttpClient *client = config->httpClient();

    // Push messaging, then the notifications (their set-up runs in the background).
    std::unique_ptr<PushMessaging> push = options.pushMessaging
        ? initPushMessaging(PushMessagingOptions::current())
        : std::make_unique<DisabledPushMessaging>();
    std::unique_ptr<LocalNotifications> local = options.desktopNotifications
        ? createPlatformLocalNotifications()
        : std::make_unique<UnsupportedLocalNotifications>();
    auto notifications = std::make_unique<Notifications>(std::move(local), std::move(push), screens.navigator);

    // The SQLite layer must load before anything opens a database.
    probeSqlite();

    // The desktop window and tray.
    if (options.windows) {
        options.windows->initlize();
        // A click on a notice brings the window forward, from the tray too, besides
        // opening its screen.
        QObject::connect(notifications->localNotifications(), &LocalNotifications::selected, options.windows,
                         &Windows::showWindow);
    }

    // The sign-in state, restored from the stored record; it decides the first page.
    auto auth = std::make_unique<AuthState>(client, storage.get(), notifications.get(), std::move(options.secrets),
                                            screens.navigator);
    AuthState *signIn = auth.get();

    preferences->init();

    // The update checker, announcing through the notifications.
    auto updates = createUpdateState(*config, notifications.get(), screens.navigator, screens.snackBars);
    co_await updates->init();

    // The stored sign-in record, held for the entry cache.
    const std::optional<QString> storedUser = storage->permanent.get(QStringLiteral("currentUser.json"));

    registry.provideUnowned<AppHttpClient>(client);
    // Replaced by tests that must not start the desktop's programs.
    if (!registry.get<DesktopOpener>())
        registry.provide<DesktopOpener>(new SystemDesktopOpener());
    if (!registry.get<FileChooser>())
        registry.provide<FileChooser>(new DesktopFileChooser());
    registry.provide<AppConfig>(config.release());
    registry.provide<LocalStorage>(storage.release());
    registry.provideUnowned<Notifier>(notifications.get());
    registry.provide<Notifications>(notifications.release());
    registry.provide<AuthState>(auth.release());
    registry.provide<PreferenceState>(preferences.release());
    // Asks the desktop portal in the background; "system" is light until it answers.
    if (options.colorScheme)
        registry.provide<SystemColorScheme>(new SystemColorScheme());
    registry.provide<UpdateState>(updates.release());
    if (screens.navigator)
        registry.provideUnowned<Navigator>(screens.navigator);
    if (screens.confirmer)
        registry.provideUnowned<Confirmer>(screens.confirmer);
    if (screens.snackBars)
        registry.provideUnowned<SnackBarPresenter>(screens.snackBars);
    if (screens.loading)
        registry.provideUnowned<LoadingOverlay>(screens.loading);
    registerAppObjects(registry, storedUser);
    if (screens.navigator)
        registerAppRoutes(*screens.navigator);

    if (options.waitForSignIn)
        co_await restoreSignIn(registry, signIn, options.restoreTransfers);
    else
        restoreSignIn(registry, signIn, options.restoreTransfers); // not waited for: AuthState::restored
}
