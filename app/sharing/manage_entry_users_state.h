#pragma once
// The manage-users screen's state, one per visit: the level given to newcomers,
// the typed addresses, whether a sharing call is in flight (and for whom), and
// the people with access as the cached entry lists them. The screen's actions
// (share, change a level, remove a person) run here so tests can drive them.
#include "core/lifetime.h"
#include "entries/entry_permission.h"
#include "entries/file_entry.h"
#include "sharing/email_chips.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <optional>

class Confirmer;
class Contacts;
class DriveState;
class SnackBarPresenter;

/// A change of one person's access: their user id, the new permissions, and
/// whether they are removed.
struct ShareePayload
{
    qint64 id = 0;
    SharedEntryPermissions permissions;
    bool removed = false;

    [[nodiscard]] Json toJson() const;
};

struct ManageUsersServices
{
    DriveState *drive = nullptr;
    SnackBarPresenter *snackBars = nullptr;
    Confirmer *confirmer = nullptr;
    Contacts *contacts = nullptr;
    /// The signed-in user's id: that person's row has no removal control.
    std::optional<qint64> currentUserId;
};

class ManageEntryUsersState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 entryId READ entryId WRITE setEntryId NOTIFY entryChanged)
    /// The route's plain entry: kept in the entry cache when it has none of that id.
    Q_PROPERTY(QVariant routeEntry READ routeEntry WRITE setRouteEntry NOTIFY routeEntryChanged)
    /// The entry is in the cache (else the screen has nothing to show).
    Q_PROPERTY(bool hasEntry READ hasEntry NOTIFY entryChanged)
    Q_PROPERTY(QString entryName READ entryName NOTIFY entryChanged)
    /// "اشتراک گذاری پوشه" or "اشتراک گذاری فایل", translated.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY entryChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// The person whose level change is in flight; -1 for none.
    Q_PROPERTY(qint64 userId READ userIdOrNone NOTIFY changed)
    Q_PROPERTY(bool shareButtonEnabled READ shareButtonEnabled NOTIFY changed)
    /// The level for newcomers: "edit", "view" or "download", and its translated text.
    Q_PROPERTY(QString newUsersLevel READ newUsersLevel NOTIFY changed)
    Q_PROPERTY(QString newUsersLevelText READ newUsersLevelText NOTIFY changed)
    /// The three levels in menu order: maps of "name" and "text" (translated).
    Q_PROPERTY(QVariantList levels READ levels CONSTANT)
    /// One map per person with access: id, displayName, email, avatar (absolute),
    /// initial, ownsEntry, level, permissionText, canChange, removable.
    Q_PROPERTY(QVariantList people READ people NOTIFY peopleChanged)
    Q_PROPERTY(EmailChipsState *chips READ chips CONSTANT)
public:
    explicit ManageEntryUsersState(ManageUsersServices services, qint64 entryId = 0, QObject *parent = nullptr);

    // The sharing calls; each sets loading for its run and lets failures through.
    QCoro::Task<QList<FileEntryUser>> addUser(qint64 entryId, QStringList emails);
    QCoro::Task<QList<FileEntryUser>> changePermissions(qint64 entryId, ShareePayload payload);
    QCoro::Task<> removeUser(qint64 entryId, qint64 userId);
    void setPermissionsForNewUsers(const SharedEntryPermissions &permissions);
    void toggleLoading(bool loading, std::optional<qint64> userId = std::nullopt);
    void toggleShareButtonState(bool enabled);

    // The screen's actions; backend refusals end in a snack bar with their message.
    /// The share button.
    Q_INVOKABLE void share();
    /// A level chosen in the newcomers' menu.
    Q_INVOKABLE void chooseNewUsersLevel(const QString &level);
    /// A level chosen in a person's sheet; the level they have already sends nothing.
    Q_INVOKABLE void choosePermission(qint64 personId, const QString &level);
    /// The removal control: asks first, removes when confirmed.
    Q_INVOKABLE void removePerson(qint64 personId);
    /// A row opens the permission sheet only when this holds.
    Q_INVOKABLE [[nodiscard]] bool canOpenPermissionSheet(qint64 personId) const;

    QCoro::Task<> shareTask();
    QCoro::Task<> choosePermissionTask(qint64 personId, QString level);
    QCoro::Task<> removePersonTask(qint64 personId);

    [[nodiscard]] bool _canChangePermission(const FileEntry &entry, const FileEntryUser &person) const;
    /// The text of a person's permission as the list shows it.
    [[nodiscard]] QString currentPermissionText(const FileEntryUser &person) const;

    [[nodiscard]] qint64 entryId() const { return _entryId; }
    void setEntryId(qint64 id);
    [[nodiscard]] QVariant routeEntry() const { return _routeEntry; }
    void setRouteEntry(const QVariant &entry);
    [[nodiscard]] FileEntryPtr entry() const;
    [[nodiscard]] bool hasEntry() const { return entry() != nullptr; }
    [[nodiscard]] QString entryName() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] bool loading() const { return _loading; }
    [[nodiscard]] std::optional<qint64> userId() const { return _userId; }
    [[nodiscard]] qint64 userIdOrNone() const { return _userId.value_or(-1); }
    [[nodiscard]] bool shareButtonEnabled() const { return _shareButtonEnabled; }
    [[nodiscard]] const SharedEntryPermissions &permissionsForNewUsers() const { return _newUsers; }
    [[nodiscard]] QString newUsersLevel() const;
    [[nodiscard]] QString newUsersLevelText() const;
    [[nodiscard]] QVariantList levels() const;
    [[nodiscard]] QVariantList people() const { return _people; }
    [[nodiscard]] EmailChipsState *chips() const { return _chips; }

    static std::optional<EntryPermissionName> levelFromName(const QString &name);
    static QString levelName(EntryPermissionName level);
    static QString levelText(EntryPermissionName level);

Q_SIGNALS:
    void routeEntryChanged();
    void changed();
    void entryChanged();
    void peopleChanged();
    /// Sharing started: the chips field gives up the focus.
    void fieldFocusReleased();

private:
    class LoadingRun;
    void _refreshPeople();
    [[nodiscard]] std::optional<FileEntryUser> _person(qint64 id) const;

    ManageUsersServices _services;
    QPointer<DriveState> _drive;
    QVariant _routeEntry;
    qint64 _entryId = 0;
    SharedEntryPermissions _newUsers{false, true, false};
    bool _loading = false;
    std::optional<qint64> _userId;
    bool _shareButtonEnabled = false;
    QVariantList _people;
    EmailChipsState *_chips;
    Lifetime _lifetime;
};
