#pragma once
// The start-up half that needs no QML engine: configuration, crash reporting,
// preferences, storage, notifications, the SQLite layer, the sign-in state and
// the registry of shared objects. The app's window adds the engine on top; tests,
// benchmark harnesses and a command-line front end call it as it is.
#include "auth/secret_store.h"

#include <QCoroTask>
#include <QString>
#include <memory>

class Confirmer;
class LoadingOverlay;
class Navigator;
class Registry;
class SnackBarPresenter;
class Windows;

/// What the screens offer the state objects; a front end without screens leaves them none.
struct ScreenServices
{
    /// Gets every area's routes; clicks on notifications and signing out lead through it.
    Navigator *navigator = nullptr;
    Confirmer *confirmer = nullptr;
    SnackBarPresenter *snackBars = nullptr;
    LoadingOverlay *loading = nullptr;
};

struct AppSetupOptions
{
    /// The local configuration file (the compiled-in asset unless a deployment replaces it).
    QString configPath = QStringLiteral(":/assets/app-config.yaml");
    /// Where the sign-in token is kept; in memory only when none.
    std::unique_ptr<SecretStore> secrets;
    /// The platform's desktop notifications and the build's push messaging; off
    /// for a front end that shows no notifications.
    bool desktopNotifications = true;
    bool pushMessaging = true;
    /// The backend's bootstrap data (languages, menus, settings) and the desktop's colour
    /// scheme: what screens show. A front end without screens starts without asking for them.
    bool remoteConfig = true;
    bool colorScheme = true;
    ScreenServices screens;
    /// The desktop window and tray, set up after the SQLite layer loads; none
    /// for a front end without a window.
    Windows *windows = nullptr;
    /// With a signed-in user, the transfer queue is made at the end of set-up, so
    /// interrupted transfers resume before any screen exists. The app's window sets
    /// it; a front end that only borrows the app's storage leaves the queue alone.
    bool restoreTransfers = false;
    /// Whether set-up ends only once the stored sign-in is restored (read from the
    /// keychain). The app's window sets it off and builds its window meanwhile;
    /// AuthState::restored() tells the end.
    bool waitForSignIn = true;
};

/// Runs start-up in its fixed order up to the registry and fills `registry` with
/// the ready-made objects and the factories of the lazy ones. Throws when a step
/// fails: start-up failures stop the app before its first page.
QCoro::Task<> setUpApp(Registry &registry, AppSetupOptions options);
