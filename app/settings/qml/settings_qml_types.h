/*
 * Makes the six section states creatable from QML. Each wrapper's constructor calls
 * appSettingsServices() for a new bundle of pointers to the app's shared objects and hands it to
 * the section, which keeps it for life. The pointers are looked up at that moment and not renewed,
 * so the registry must be filled before QML creates a section.
 */
#pragma once
// QML registration of the settings page's section states, made with the app's
// shared objects and dialogs.
#include "auth/auth_state.h"
#include "core/app_config.h"
#include "core/desktop_opener.h"
#include "core/dialogs.h"
#include "core/download_location.h"
#include "core/file_chooser.h"
#include "core/local_storage.h"
#include "core/preference_state.h"
#include "core/registry.h"
#include "settings/settings_sections.h"

#include <QtQml/qqmlregistration.h>

// Built anew on each call and returned by value. The pointers are borrowed: neither the bundle nor
// a section deletes what they point to.
inline SettingsServices appSettingsServices()
{
    Registry &r = Registry::instance();
    SettingsServices s;
    s.auth = r.get<AuthState>();
    s.client = r.get<AppHttpClient>();
    s.config = r.get<AppConfig>();
    s.storage = r.get<LocalStorage>();
    s.preferences = r.get<PreferenceState>();
    s.downloadLocation = DownloadLocation::instance();
    // One Dialogs object fills both roles, asking for confirmation and showing snack bars, through
    // conversion to two different pointer types.
    s.confirmer = Dialogs::instance();
    s.snackBars = Dialogs::instance();
    s.chooser = r.get<FileChooser>();
    // The lambda captures nothing on purpose: a coroutine's frame keeps its parameters but not its
    // closure's captures, which could be gone after a suspension. Hence the url is taken by value
    // and the opener is looked up inside, at each call.
    s.openUrl = [](QUrl url) -> QCoro::Task<bool> {
        DesktopOpener *desktop = Registry::instance().get<DesktopOpener>();
        // A missing opener counts as "no program took it", so the about section shows its
        // no-browser message.
        if (!desktop)
            co_return false;
        const bool taken = co_await desktop->open(std::move(url));
        co_return taken;
    };
    return s;
}


class AccountSectionStateForQml : public AccountSectionState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AccountSectionState)
public:
    // QML supplies no services, so they are gathered here, before the base class is constructed;
    // the other wrappers do the same.
    explicit AccountSectionStateForQml(QObject *parent = nullptr)
        : AccountSectionState(appSettingsServices(), parent)
    {
    }
};

class NotificationSectionStateForQml : public NotificationSectionState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(NotificationSectionState)
public:
    explicit NotificationSectionStateForQml(QObject *parent = nullptr)
        : NotificationSectionState(appSettingsServices(), parent)
    {
    }
};

class DownloadLocationSectionStateForQml : public DownloadLocationSectionState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DownloadLocationSectionState)
public:
    explicit DownloadLocationSectionStateForQml(QObject *parent = nullptr)
        : DownloadLocationSectionState(appSettingsServices(), parent)
    {
    }
};

class DocumentCacheSectionStateForQml : public DocumentCacheSectionState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DocumentCacheSectionState)
public:
    explicit DocumentCacheSectionStateForQml(QObject *parent = nullptr)
        : DocumentCacheSectionState(appSettingsServices(), parent)
    {
    }
};

class ThemeSectionStateForQml : public ThemeSectionState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ThemeSectionState)
public:
    explicit ThemeSectionStateForQml(QObject *parent = nullptr)
        : ThemeSectionState(appSettingsServices(), parent)
    {
    }
};

class AboutSectionStateForQml : public AboutSectionState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AboutSectionState)
public:
    explicit AboutSectionStateForQml(QObject *parent = nullptr)
        : AboutSectionState(appSettingsServices(), parent)
    {
    }
};
