/*
 * Does the work behind each settings section, using only the services handed in and skipping what
 * needs a missing one. Sections read their data at construction and emit changed() when it moves
 * on. The longer actions are coroutines whose section may be destroyed while they wait: most take
 * a lifetime watch before waiting and test it before touching a member again, while account
 * deletion works from copies so that it can finish without its section. Failures are caught here
 * and end in the log, a snack bar or both.
 */
#include "settings/settings_sections.h"

#include "auth/auth_state.h"
#include "auth/sign_out.h"
#include "core/app_config.h"
#include "core/backend_error.h"
#include "core/download_location.h"
#include "core/file_chooser.h"
#include "core/local_storage.h"
#include "core/localization.h"
#include "core/screen_services.h"
#include "core/text_helpers.h"
#include "settings/notification_subscriptions.h"
#include "settings/settings_log.h"

#include <QCoroSignal>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSettings, "abrinak.settings")

static std::optional<qint64> signedInUserId(const AuthState *auth)
{
    // No auth object and nobody signed in give the same empty answer, so callers need a single
    // test.
    if (!auth || !auth->user())
        return std::nullopt;
    return auth->user()->id;
}

static void snack(const SettingsServices &s, const QString &message)
{
    if (s.snackBars)
        s.snackBars->presentSnackBar(message);
}

// ---- account ----------------------------------------------------------------

AccountSectionState::AccountSectionState(SettingsServices services, QObject *parent)
    : QObject(parent)
    , _services(std::move(services))
{
}

QString AccountSectionState::email() const
{
    if (!_services.auth || !_services.auth->user())
        return {};
    return _services.auth->user()->email.value_or(QString());
}

QString AccountSectionState::accountName() const
{
    // An empty e-mail counts as none: with email "" and displayName "Guest" the result is "Guest".
    // With neither, the result is an empty string.
    if (const QString e = email(); !e.isEmpty())
        return e;
    if (!_services.auth || !_services.auth->user())
        return {};
    return _services.auth->user()->displayName.value_or(QString());
}

QCoro::Task<> AccountSectionState::signOut()
{
    co_await confirmAndSignOut(_services.auth, _services.confirmer);
}

// ---- notifications ------------------------------------------------------------

NotificationSectionState::NotificationSectionState(SettingsServices services, QObject *parent)
    : QObject(parent)
    , _services(std::move(services))
{
    // The coroutine runs at once up to its first real wait. With no user or client it finishes
    // inside this constructor, so its changed() fires before anyone can connect and loading() is
    // already false.
    load();
}

QCoro::Task<> NotificationSectionState::load()
{
    // Taken before the first wait, while the object surely exists. After each wait, in the
    // handlers too, it is tested before any member is used.
    const Lifetime::Watch alive = _lifetime.watch();
    const auto userId = signedInUserId(_services.auth);
    if (userId && _services.client) {
        try {
            NotificationSubscriptionsApi api(_services.client);
            const auto selections = co_await api.getSubscriptionsFromBackend(*userId);
            if (!alive)
                co_return;
            if (selections) {
                for (const NotificationSubscription &s : *selections) {
                    // An entry without an id never matches. An "A01" entry with mobile false gives
                    // false, one without a mobile value gives true, and with no "A01" entry the
                    // initial true stays.
                    if (s.notifId == QLatin1String(fileSharedNotifId)) {
                        _subscribed = s.channels.mobile.value_or(true);
                        break;
                    }
                }
            }
        } catch (const BackendError &e) {
            if (!alive)
                co_return;
            qCInfo(lcSettings) << "notification subscriptions not read:" << e.message;
        } catch (const std::exception &e) {
            // A malformed answer is treated like a failed request: the box stays usable.
            if (!alive)
                co_return;
            qCInfo(lcSettings) << "notification subscriptions not read:" << e.what();
        }
    }
    // Reached after success, failure and the signed-out case alike, so the box never stays busy.
    // Both flags are set before the signal because loaded() tests _loaded again when changed()
    // wakes it. _loaded is never cleared, whereas _loading is set again by each later change.
    _loading = false;
    _loaded = true;
    Q_EMIT changed();
}

QCoro::Task<> NotificationSectionState::loaded()
{
    // Returns without waiting when the read has already ended, so no signal can be missed. The
    // loop tests the flag again because changed() alone does not say which step has finished.
    while (!_loaded)
        co_await qCoro(this, &NotificationSectionState::changed);
}

QCoro::Task<> NotificationSectionState::setSubscribed(bool value)
{
    const auto userId = signedInUserId(_services.auth);
    // _loading also serves as the lock: a call made during the first read or during another change
    // is dropped, not queued.
    if (_loading || !userId || !_services.client)
        co_return;
    const Lifetime::Watch alive = _lifetime.watch();
    _loading = true;
    Q_EMIT changed();
    // Carries the outcome out of the try block, so success and failure pass the same lifetime test
    // below.
    bool ok = false;
    try {
        NotificationSubscriptionsApi api(_services.client);
        co_await api.updateSubscription(*userId, value);
        ok = true;
    } catch (const std::exception &e) {
        // Any failure leaves the box as it was; the user may try again.
        qCInfo(lcSettings) << "notification subscription not changed:" << e.what();
    }
    if (!alive)
        co_return;
    // The new value is taken over only once the backend has accepted it. After a failure the
    // closing changed() makes bindings read the old one again.
    if (ok)
        _subscribed = value;
    else
        snack(_services, QStringLiteral("تنظیمات اعلانها بهروزرسانی نشد. بعداً دوباره امتحان کنید."));
    _loading = false;
    Q_EMIT changed();
}

// ---- download location --------------------------------------------------------

DownloadLocationSectionState::DownloadLocationSectionState(SettingsServices services, QObject *parent)
    : QObject(parent)
    , _services(std::move(services))
{
    refresh();
}

void DownloadLocationSectionState::refresh()
{
    if (!_services.downloadLocation)
        return;
    _folder = _services.downloadLocation->get();
    _custom = _services.downloadLocation->isCustom();
    Q_EMIT changed();
}

void DownloadLocationSectionState::setFolder(const QString &path)
{
    if (!_services.downloadLocation)
        return;
    _services.downloadLocation->set(path);
    // Read back instead of copied from path: after a reset the path is empty, but the folder to
    // show is the default one.
    refresh();
    snack(_services, QStringLiteral("محل ذخیره دانلودها تغییر کرد"));
}

void DownloadLocationSectionState::setFolderUrl(const QUrl &url)
{
    if (url.isLocalFile())
        setFolder(url.toLocalFile());
}

QCoro::Task<> DownloadLocationSectionState::_pickFolder()
{
    if (!_services.chooser)
        co_return;
    const Lifetime::Watch alive = _lifetime.watch();
    const QString title = trans(QStringLiteral("انتخاب پوشه دانلود"));
    const std::optional<QString> chosen = co_await _services.chooser->chooseFolder(title, _folder);
    // The lifetime test comes first, since setFolder() uses members. An empty optional means the
    // chooser was cancelled.
    if (alive && chosen)
        setFolder(*chosen);
}

void DownloadLocationSectionState::openFolder()
{
    if (_services.downloadLocation)
        _services.downloadLocation->open();
}

// ---- document cache -----------------------------------------------------------

DocumentCacheSectionState::DocumentCacheSectionState(SettingsServices services, QObject *parent)
    : QObject(parent)
    , _services(std::move(services))
{
    measure();
}

void DocumentCacheSectionState::measure()
{
    if (!_services.storage)
        return;
    // If measuring throws, the previous figure stays (0 at first) and changed() is still emitted.
    try {
        _spaceUsed = _services.storage->temporary.spaceUsed();
    } catch (const std::exception &e) {
        qCInfo(lcSettings) << "cache not measured:" << e.what();
    }
    Q_EMIT changed();
}

QString DocumentCacheSectionState::sizeLine() const
{
    return trans(QStringLiteral("حذف تمامی کش ها (:size)"), {{QStringLiteral("size"), isolate(sizeText(_spaceUsed))}});
}

void DocumentCacheSectionState::clear()
{
    if (!_services.storage)
        return;
    try {
        _services.storage->temporary.deleteContents();
    } catch (const std::exception &e) {
        // A file in use stays; whatever could go is gone and the size says what is left.
        qCInfo(lcSettings) << "cache not wholly cleared:" << e.what();
    }
    measure();
    snack(_services, QStringLiteral("کش پاک شد"));
}

// ---- theme ----------------------------------------------------------------------

ThemeSectionState::ThemeSectionState(SettingsServices services, QObject *parent)
    : QObject(parent)
    , _services(std::move(services))
{
    // Passes the signal straight on. The mode is not cached here, so a change made anywhere in the
    // app reaches this row, and choose() needs no signal of its own.
    if (_services.preferences)
        connect(_services.preferences, &PreferenceState::changed, this, &ThemeSectionState::changed);
}

PreferenceState::ThemeMode ThemeSectionState::mode() const
{
    return _services.preferences ? _services.preferences->themeMode() : PreferenceState::ThemeMode::system;
}

QString ThemeSectionState::labelOf(PreferenceState::ThemeMode mode)
{
    // There is no default branch, so compilers can warn when a mode is added without a label;
    // system shares the return below the switch.
    switch (mode) {
    case PreferenceState::ThemeMode::dark:
        return QStringLiteral("تاریک");
    case PreferenceState::ThemeMode::light:
        return QStringLiteral("روشن");
    case PreferenceState::ThemeMode::system:
        break;
    }
    return QStringLiteral("پیشفرض سیستم");
}

QString ThemeSectionState::modeLabel() const
{
    return labelOf(mode());
}

void ThemeSectionState::choose(PreferenceState::ThemeMode mode)
{
    if (_services.preferences)
        _services.preferences->setThemeMode(mode);
}

// ---- about ----------------------------------------------------------------------

AboutSectionState::AboutSectionState(SettingsServices services, QObject *parent)
    : QObject(parent)
    , _services(std::move(services))
{
    if (!_services.config)
        return;
    _version = _services.config->version;
    // find() is used because operator[] would add an empty menu to the shared configuration.
    const auto it = _services.config->menus.find(MenuPosition::aboutSection);
    if (it == _services.config->menus.end())
        return;
    // An item without a label or action is kept with empty strings, so positions match the
    // configured menu and openMenuItemTask() can use the row's index.
    for (const MenuItem &item : it->second.items)
        _menuItems.append(QVariantMap{{QStringLiteral("label"), item.label.value_or(QString())},
                                      {QStringLiteral("action"), item.action.value_or(QString())}});
}

const QString AboutSectionState::noBrowserMessage
    = QStringLiteral("هیچ مرورگری برای باز کردن این صفحه پیدا نشد.");

QCoro::Task<> AboutSectionState::openMenuItemTask(int index)
{
    if (index < 0 || index >= _menuItems.size() || !_services.client || !_services.openUrl)
        co_return;
    const QString action = _menuItems.at(index).toMap().value(QStringLiteral("action")).toString();
    if (action.isEmpty())
        co_return;
    // The scheme is judged on the completed address, since a relative action has none of its own.
    const QUrl url(_services.client->prefixUrl(action));
    // Only addresses a browser opens: a backend's menu must not start local files or programs.
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")
                           && scheme != QLatin1String("mailto")))
        co_return;
    const Lifetime::Watch alive = _lifetime.watch();
    const bool taken = co_await _services.openUrl(url);
    // A desktop without a browser is said, not left as a console line.
    if (alive && !taken && _services.snackBars)
        _services.snackBars->presentSnackBar(trans(noBrowserMessage));
}

QCoro::Task<> AboutSectionState::deleteAccount()
{
    if (!_services.confirmer)
        co_return;
    // Everything needed after the waits is copied into locals, because the page may close while
    // the dialog or the request is open and a confirmed deletion must still run to its end. No
    // member is touched after the first wait. The QPointer turns null if the auth state is
    // destroyed meanwhile; the other pointers have no such guard and must outlive the task.
    QPointer<AuthState> auth(_services.auth);
    AppHttpClient *client = _services.client;
    SettingsServices services = _services;
    const QString confirmText = QStringLiteral("حذف");
    const QString message = QStringLiteral("اکانت شما بلافاصله حذف خواهد شد و تمامی اطلاعات ذخیره شما پاک خواهد شد .");
    const QString title = QStringLiteral("حذف اکانت");
    const auto confirmed = co_await _services.confirmer->askConfirmation(confirmText, message, title);
    // A dialog closed without an answer counts as a refusal.
    if (!confirmed.value_or(false) || !auth)
        co_return;
    bool ok = false;
    try {
        // Read after the confirmation, so the id is that of the user signed in now. User 42 gives
        // the path "/users/42".
        const auto userId = signedInUserId(auth);
        // Throwing sends this case through the same handler as a failed request, so the user sees
        // the same message.
        if (!userId || !client)
            throw std::runtime_error("no signed-in user");
        const QString path = QStringLiteral("/users/") + QString::number(*userId);
        const Json body = {{"deleteCurrentUser", true}};
        co_await client->delete_(path, body);
        ok = true;
    } catch (const std::exception &e) {
        qCInfo(lcSettings) << "account not deleted:" << e.what();
    }
    // Signing out follows only a successful deletion. If that succeeded but the auth state is
    // gone, nothing is left to do and no failure is shown.
    if (ok && auth)
        auth->logout();
    else if (!ok)
        snack(services, QStringLiteral("حذف اکانت مقدور نیست"));
}
