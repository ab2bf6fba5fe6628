#pragma once
// What the settings page's sections need of the app, handed in at construction.
#include <QCoroTask>
#include <QUrl>
#include <functional>

class AppConfig;
class AppHttpClient;
class AuthState;
class Confirmer;
class DownloadLocation;
class FileChooser;
class LocalStorage;
class PreferenceState;
class SnackBarPresenter;

struct SettingsServices
{
    AuthState *auth = nullptr;
    AppHttpClient *client = nullptr;
    AppConfig *config = nullptr;
    LocalStorage *storage = nullptr;
    PreferenceState *preferences = nullptr;
    DownloadLocation *downloadLocation = nullptr;
    Confirmer *confirmer = nullptr;
    SnackBarPresenter *snackBars = nullptr;
    /// The desktop's folder chooser.
    FileChooser *chooser = nullptr;
    /// Opens an address in the default browser; false when no program took it.
    std::function<QCoro::Task<bool>(QUrl)> openUrl;
};
