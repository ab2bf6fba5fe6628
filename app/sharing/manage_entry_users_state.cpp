/*
 * Drives the sharing of one drive entry: it adds people by e-mail, changes their permission,
 * removes them, and offers the entry's people as a list of maps. The entry itself is never stored
 * here; it is looked up by id in the drive state's cache, and the list is rebuilt when the drive
 * reports a change. User actions start coroutines that check their input, make the backend call
 * under a loading guard and report the outcome in a snack bar. Because this object may be
 * destroyed while a call is pending, each of those tasks checks a lifetime watch before touching
 * members again.
 */
#include "sharing/manage_entry_users_state.h"

#include "core/backend_error.h"
#include "core/localization.h"
#include "core/screen_services.h"
#include "core/task_report.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"
#include "sharing/sharing_log.h"

Q_LOGGING_CATEGORY(lcSharing, "abrinak.sharing")

Json ShareePayload::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["permissions"] = permissions.toJson();
    j["removed"] = removed;
    return j;
}

/// Loading is true while a sharing call runs, however it ends.
class ManageEntryUsersState::LoadingRun
{
public:
    // With a user id, that person's permission text reads as updating during the call; without
    // one, only the general loading flag is set.
    explicit LoadingRun(ManageEntryUsersState *state, std::optional<qint64> userId = std::nullopt)
        : _state(state)
        , _alive(state->_lifetime.watch())
    {
        _state->toggleLoading(true, userId);
    }
    ~LoadingRun()
    {
        // The guard lives in a coroutine's frame, which can outlast the state, so the pointer is
        // used only while the watch still holds.
        if (_alive)
            _state->toggleLoading(false);
    }
    // A copy would run the destructor twice and switch loading off while the call is still
    // pending.
    LoadingRun(const LoadingRun &) = delete;
    LoadingRun &operator=(const LoadingRun &) = delete;

private:
    ManageEntryUsersState *_state;
    Lifetime::Watch _alive;
};

ManageEntryUsersState::ManageEntryUsersState(ManageUsersServices services, qint64 entryId, QObject *parent)
    : QObject(parent)
    , _services(services)
    , _drive(services.drive)
    , _entryId(entryId)
    , _chips(new EmailChipsState(services.contacts, this))
{
    // The chips input reports every change of its list; the button follows it.
    connect(_chips, &EmailChipsState::chipsChanged, this,
            [this] { toggleShareButtonState(!_chips->chips().isEmpty()); });
    if (_drive) {
        // Its entry changed in place, or a load read it anew; the selection and
        // the rest of the listing are none of its business.
        connect(_drive, &DriveState::entriesUpdated, this, [this](const QList<qint64> &ids) {
            if (ids.contains(_entryId))
                _refreshPeople();
        });
        connect(_drive, &DriveState::listingChanged, this, &ManageEntryUsersState::_refreshPeople);
    }
    // The connections above report later changes only, so the first list is built here.
    _refreshPeople();
}

void ManageEntryUsersState::setEntryId(qint64 id)
{
    if (id == _entryId)
        return;
    _entryId = id;
    Q_EMIT entryChanged();
    _refreshPeople();
}

FileEntryPtr ManageEntryUsersState::entry() const
{
    // Null without a drive or a cache, so every caller has to handle a missing entry.
    return _drive && _drive->cache() ? _drive->cache()->get(_entryId) : nullptr;
}

QString ManageEntryUsersState::entryName() const
{
    const FileEntryPtr e = entry();
    return e ? e->name : QString();
}

QString ManageEntryUsersState::subtitle() const
{
    const FileEntryPtr e = entry();
    // An entry that cannot be found is worded as a file.
    const QString kind = e && e->isFolder() ? QStringLiteral("پوشه") : QStringLiteral("فایل");
    return trans(QStringLiteral("اشتراک گذاری ") + kind);
}

QCoro::Task<QList<FileEntryUser>> ManageEntryUsersState::addUser(qint64 entryId, QStringList emails)
{
    // Kept as a local guarded pointer because both this state and the drive may be gone after the
    // co_await; reading the _drive member there would touch a destroyed object.
    QPointer<DriveState> drive = _drive;
    if (!drive)
        throw std::logic_error("sharing without a drive state");
    // Made after the check for a drive, so the throw above leaves the loading flag untouched.
    const LoadingRun running(this);
    const QList<FileEntryUser> users = co_await drive->api()->addUsers(entryId, emails, _newUsers);
    // Depends on the drive alone: the cached entry gets its new people even when this state was
    // closed during the call.
    if (drive)
        drive->updateEntryUsers({entryId}, users);
    co_return users;
}

QCoro::Task<QList<FileEntryUser>> ManageEntryUsersState::changePermissions(qint64 entryId, ShareePayload payload)
{
    QPointer<DriveState> drive = _drive;
    if (!drive)
        throw std::logic_error("sharing without a drive state");
    // Names the person in flight, so only that row shows the updating text. Of the payload, just
    // the id and the permissions are used for the call.
    const LoadingRun running(this, payload.id);
    const QList<FileEntryUser> users =
        co_await drive->api()->changePermissions(entryId, payload.id, payload.permissions);
    if (drive)
        drive->updateEntryUsers({entryId}, users);
    co_return users;
}

QCoro::Task<> ManageEntryUsersState::removeUser(qint64 entryId, qint64 userId)
{
    if (!_drive)
        throw std::logic_error("sharing without a drive state");
    const LoadingRun running(this);
    // Unsharing updates the cached entry (and the shares listing) itself.
    co_await _drive->unshare(entryId, userId);
}

void ManageEntryUsersState::setPermissionsForNewUsers(const SharedEntryPermissions &permissions)
{
    // Goes along with the next addUser() call; people already on the entry keep their level.
    _newUsers = permissions;
    Q_EMIT changed();
}

void ManageEntryUsersState::toggleLoading(bool loading, std::optional<qint64> userId)
{
    _loading = loading;
    // A call without an id clears the previous one, which is how the end of a LoadingRun takes the
    // updating text off the row.
    _userId = userId;
    Q_EMIT changed();
    // The permission text of the person in flight changes with it.
    _refreshPeople();
}

void ManageEntryUsersState::toggleShareButtonState(bool enabled)
{
    _shareButtonEnabled = enabled;
    Q_EMIT changed();
}

void ManageEntryUsersState::share()
{
    // Not waited for: the task reports its own outcome.
    shareTask();
}

QCoro::Task<> ManageEntryUsersState::shareTask()
{
    // Taken before the first suspension; as a local of the coroutine it can still be asked after
    // the state is destroyed.
    const Lifetime::Watch alive = _lifetime.watch();
    // A second press during a running call does nothing, so the same addresses are not sent twice.
    if (_loading)
        co_return;
    // Checked before the typed text is submitted: text alone, with no chip yet, brings this
    // message and sends nothing.
    if (_chips->chips().isEmpty()) {
        if (_services.snackBars)
            _services.snackBars->presentSnackBar(trans(QStringLiteral("یک ایمیل حداقل برای اشتراک گذاری وارد نمایید.")));
        co_return;
    }
    // Text typed without the done key goes along as a further chip; the backend
    // decides on every address and its message is shown.
    _chips->submit();
    Q_EMIT fieldFocusReleased();
    try {
        co_await addUser(_entryId, _chips->chips());
        // The chips belong to this object and go with it, so the check has to come before they are
        // cleared.
        if (!alive)
            co_return;
        // Reached only on success; after a failure the chips stay, ready for another try.
        _chips->clearChips();
        if (_services.snackBars)
            _services.snackBars->presentSnackBar(trans(QStringLiteral("شخص اضافه شد.")));
    } catch (const std::exception &e) {
        if (alive)
            reportFailure(e, {_services.snackBars, lcSharing(), "sharing"});
    }
}

void ManageEntryUsersState::chooseNewUsersLevel(const QString &level)
{
    // An unknown name leaves the current level as it is.
    if (const std::optional<EntryPermissionName> l = levelFromName(level))
        setPermissionsForNewUsers(SharedEntryPermissions::fromName(*l));
}

void ManageEntryUsersState::choosePermission(qint64 personId, const QString &level)
{
    choosePermissionTask(personId, level);
}

QCoro::Task<> ManageEntryUsersState::choosePermissionTask(qint64 personId, QString level)
{
    const Lifetime::Watch alive = _lifetime.watch();
    const std::optional<EntryPermissionName> chosen = levelFromName(level);
    const std::optional<FileEntryUser> person = _person(personId);
    // Choosing the level a person already has makes no request: "view" for someone at view ends
    // here, while "edit" goes on to the backend.
    if (!chosen || !person || person->entryPermissions.level() == *chosen)
        co_return;
    ShareePayload payload{personId, SharedEntryPermissions::fromName(*chosen), false};
    try {
        co_await changePermissions(_entryId, payload);
        if (alive && _services.snackBars)
            _services.snackBars->presentSnackBar(trans(QStringLiteral("دسترسی بروز شد.")));
    } catch (const std::exception &e) {
        if (alive)
            reportFailure(e, {_services.snackBars, lcSharing(), "changing a permission"});
    }
}

void ManageEntryUsersState::removePerson(qint64 personId)
{
    removePersonTask(personId);
}

QCoro::Task<> ManageEntryUsersState::removePersonTask(qint64 personId)
{
    const Lifetime::Watch alive = _lifetime.watch();
    // Without a way to ask, nobody is removed.
    if (!_services.confirmer)
        co_return;
    const std::optional<bool> confirmed = co_await _services.confirmer->askConfirmation(
        trans(QStringLiteral("حذف")), trans(QStringLiteral("آیا مطمین به حذف به این کاربر هستید؟")),
        trans(QStringLiteral("حذف کاربر")));
    // The state may have gone while the question was open. A question closed without an answer
    // counts as no.
    if (!alive || !confirmed.value_or(false))
        co_return;
    try {
        co_await removeUser(_entryId, personId);
        if (alive && _services.snackBars)
            _services.snackBars->presentSnackBar(trans(QStringLiteral("کاربر حذف شد.")));
    } catch (const std::exception &e) {
        if (alive)
            reportFailure(e, {_services.snackBars, lcSharing(), "removing a person"});
    }
}

bool ManageEntryUsersState::_canChangePermission(const FileEntry &entry, const FileEntryUser &person) const
{
    // The right to change belongs to the entry, the exception to the person: an owner's permission
    // stays fixed. A missing ownsEntry counts as not owning.
    return entry.hasPermission(EntryPermission::update) && !person.ownsEntry.value_or(false);
}

bool ManageEntryUsersState::canOpenPermissionSheet(qint64 personId) const
{
    const FileEntryPtr e = entry();
    const std::optional<FileEntryUser> person = _person(personId);
    return !_loading && e && person && _canChangePermission(*e, *person);
}

QString ManageEntryUsersState::currentPermissionText(const FileEntryUser &person) const
{
    if (person.ownsEntry.value_or(false))
        return trans(QStringLiteral("مالک"));
    // The first test is needed because two empty optionals compare equal: without it, a person
    // with no id would read as updating whenever no one is in flight.
    if (_userId && person.id == _userId)
        return trans(QStringLiteral("درحال بروز رسانی"));
    return levelText(person.entryPermissions.level());
}

// Returns a copy, so a caller can keep it while the cached entry changes. A person without an id
// is never matched.
std::optional<FileEntryUser> ManageEntryUsersState::_person(qint64 id) const
{
    const FileEntryPtr e = entry();
    if (!e)
        return std::nullopt;
    for (const FileEntryUser &u : e->users) {
        if (u.id == id)
            return u;
    }
    return std::nullopt;
}

// Builds the whole list anew from the cached entry; with no entry it becomes empty.
void ManageEntryUsersState::_refreshPeople()
{
    QVariantList out;
    const FileEntryPtr e = entry();
    AppHttpClient *client = _drive && _drive->api() ? _drive->api()->client() : nullptr;
    if (e) {
        for (const FileEntryUser &u : e->users) {
            const QString name = u.displayName.value_or(u.email.value_or(QString()));
            // Without a client to complete the address the avatar stays empty.
            const QString avatar = u.avatar && !u.avatar->isEmpty() && client ? client->prefixUrl(*u.avatar) : QString();
            const bool owner = u.ownsEntry.value_or(false);
            // An id of -1 stands for a person without one. Such a person cannot be removed from
            // here, and neither can the owner or the current user.
            out.append(QVariantMap{
                {QStringLiteral("id"), u.id ? QVariant(*u.id) : QVariant(-1)},
                {QStringLiteral("displayName"), name},
                {QStringLiteral("email"), u.email.value_or(QString())},
                {QStringLiteral("avatar"), avatar},
                {QStringLiteral("initial"), name.isEmpty() ? QString() : name.left(1).toUpper()},
                {QStringLiteral("ownsEntry"), owner},
                {QStringLiteral("level"), levelName(u.entryPermissions.level())},
                {QStringLiteral("permissionText"), currentPermissionText(u)},
                {QStringLiteral("canChange"), _canChangePermission(*e, u)},
                {QStringLiteral("removable"), !owner && u.id && u.id != _services.currentUserId},
            });
        }
    }
    // Compared by value, so refreshes that change nothing do not make the views rebuild their
    // rows.
    if (out != _people) {
        _people = out;
        Q_EMIT peopleChanged();
    }
    // Sent even when the people are the same, since the entry's name or kind may have changed.
    Q_EMIT entryChanged();
}

QString ManageEntryUsersState::newUsersLevel() const
{
    return levelName(_newUsers.level());
}

QString ManageEntryUsersState::newUsersLevelText() const
{
    return levelText(_newUsers.level());
}

QVariantList ManageEntryUsersState::levels() const
{
    QVariantList out;
    // The names are those levelFromName() reads back, so a chosen item's name can be passed
    // straight to chooseNewUsersLevel() or choosePermission().
    for (EntryPermissionName l : {EntryPermissionName::edit, EntryPermissionName::view, EntryPermissionName::download})
        out.append(QVariantMap{{QStringLiteral("name"), levelName(l)}, {QStringLiteral("text"), levelText(l)}});
    return out;
}

std::optional<EntryPermissionName> ManageEntryUsersState::levelFromName(const QString &name)
{
    if (name == QLatin1String("edit"))
        return EntryPermissionName::edit;
    if (name == QLatin1String("view"))
        return EntryPermissionName::view;
    if (name == QLatin1String("download"))
        return EntryPermissionName::download;
    return std::nullopt;
}

QString ManageEntryUsersState::levelName(EntryPermissionName level)
{
    switch (level) {
    case EntryPermissionName::edit: return QStringLiteral("edit");
    case EntryPermissionName::view: return QStringLiteral("view");
    case EntryPermissionName::download: return QStringLiteral("download");
    }
    // Reached only by a value outside the three levels above.
    return {};
}

QString ManageEntryUsersState::levelText(EntryPermissionName level)
{
    return trans(SharedEntryPermissions::displayNames().value(level));
}

void ManageEntryUsersState::setRouteEntry(const QVariant &entry)
{
    _routeEntry = entry;
    // Comes before the refresh below because entry() and the people list read the cache, not
    // _routeEntry. The id being shown is not changed here; setEntryId() does that.
    if (_drive && _drive->cache())
        _drive->cache()->keepIfUnknown(entry);
    Q_EMIT routeEntryChanged();
    Q_EMIT entryChanged();
    _refreshPeople();
}
