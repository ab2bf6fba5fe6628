/*
 * Translates context actions to names and back, and decides which of them a sheet offers for a set
 * of entries. getConfig describes one action: its label, icon, required permission and whether it
 * takes several entries. contextActionsFor asks it for each action of the page and drops those
 * that fail the preview, permission or count rule. The functions keep no state, so the caller
 * brings the ids of the offlined entries with it.
 */
#include "drive/drive_context_action.h"

QString driveContextActionName(DriveContextAction action)
{
    // These texts are also what driveContextActionFromName accepts, so changing one changes both
    // directions. Without a default label the compiler can warn about an enumerator that has no
    // case; a value outside the enumeration gives an empty string.
    switch (action) {
    case DriveContextAction::preview: return QStringLiteral("preview");
    case DriveContextAction::manageUsers: return QStringLiteral("manageUsers");
    case DriveContextAction::shareableLink: return QStringLiteral("shareableLink");
    case DriveContextAction::toggleStarred: return QStringLiteral("toggleStarred");
    case DriveContextAction::rename: return QStringLiteral("rename");
    case DriveContextAction::move: return QStringLiteral("move");
    case DriveContextAction::delete_: return QStringLiteral("delete");
    case DriveContextAction::restore: return QStringLiteral("restore");
    case DriveContextAction::deleteForever: return QStringLiteral("deleteForever");
    case DriveContextAction::unshare: return QStringLiteral("unshare");
    case DriveContextAction::copyToOwnDrive: return QStringLiteral("copyToOwnDrive");
    case DriveContextAction::download: return QStringLiteral("download");
    case DriveContextAction::toggleOfflined: return QStringLiteral("toggleOfflined");
    }
    return {};
}

QStringList driveContextActionNames(const QList<DriveContextAction> &actions)
{
    QStringList out;
    out.reserve(actions.size());
    for (DriveContextAction a : actions)
        out.append(driveContextActionName(a));
    return out;
}

std::optional<DriveContextAction> driveContextActionFromName(const QString &name)
{
    // Relies on preview being the first enumerator, toggleOfflined the last, and the values
    // between them having no gaps: an action added after toggleOfflined would not be found unless
    // this bound moves too. "move" matches at i = 5, and the comparison is case-sensitive.
    for (int i = int(DriveContextAction::preview); i <= int(DriveContextAction::toggleOfflined); ++i) {
        const auto a = DriveContextAction(i);
        if (driveContextActionName(a) == name)
            return a;
    }
    return std::nullopt;
}

static bool allStarred(const QList<FileEntryPtr> &entries)
{
    for (const FileEntryPtr &e : entries)
        if (!e->isStarred())
            return false;
    // An empty list counts as not starred, although the loop finds nothing against it.
    return !entries.isEmpty();
}

static bool allOfflined(const QList<FileEntryPtr> &entries, const QSet<qint64> &offlinedIds)
{
    for (const FileEntryPtr &e : entries)
        if (!offlinedIds.contains(e->id))
            return false;
    return !entries.isEmpty();
}

DriveContextActionConfig getConfig(DriveContextAction action, const QList<FileEntryPtr> &entries,
                                   const QSet<qint64> &offlinedIds)
{
    using A = DriveContextAction;
    using P = EntryPermission;
    // The cases below fill the struct by position: name, label, icon, colour, permission, several
    // entries, copy only. Reordering its fields would shift these values; a value left out at the
    // end keeps its default.
    DriveContextActionConfig c;
    c.name = action;
    switch (action) {
    case A::preview:
        c = {action, QStringLiteral("پیش نمایش"), QStringLiteral("remove_red_eye"), {}, std::nullopt, false};
        break;
    case A::manageUsers:
        c = {action, QStringLiteral("مدیریت کاربران"), QStringLiteral("group_add"), {}, P::update, false};
        break;
    case A::shareableLink:
        c = {action, QStringLiteral("لینک قابل اشتراک گذاری"), QStringLiteral("link"), {}, P::update, false};
        break;
    case A::toggleStarred:
        // The row tells what choosing it will do. With two of three entries starred it still
        // offers to add; only a fully starred set offers removal.
        if (allStarred(entries))
            c = {action, QStringLiteral("حذف از ستاره دارها"), QStringLiteral("star_outline"), QStringLiteral("#FF9800"),
                 std::nullopt, true};
        else
            c = {action, QStringLiteral("افزدون به ستاره دارها"), QStringLiteral("star"), {}, std::nullopt, true};
        break;
    case A::rename:
        c = {action, QStringLiteral("تغییر نام"), QStringLiteral("edit"), {}, std::nullopt, false};
        break;
    case A::move:
        c = {action, QStringLiteral("انتقال / کپی"), QStringLiteral("drive_file_move"), {}, P::update, true};
        break;
    case A::delete_:
        c = {action, QStringLiteral("حذف"), QStringLiteral("delete_outline"), {}, P::delete_, true};
        break;
    case A::restore:
        c = {action, QStringLiteral("بازگردانی"), QStringLiteral("restore"), {}, P::update, true};
        break;
    case A::deleteForever:
        c = {action, QStringLiteral("حذف برای همیشه"), QStringLiteral("delete_forever"), {}, P::delete_, true};
        break;
    case A::unshare:
        c = {action, QStringLiteral("حذف اشتراک گذاری"), QStringLiteral("delete_outline"), {}, P::delete_, true};
        break;
    case A::copyToOwnDrive:
        // The one action here that sets disableMoveAction. It asks for the download permission,
        // where move asks for update.
        c = {action, QStringLiteral("کپی به درایو من"), QStringLiteral("content_copy"), {}, P::download, true, true};
        break;
    case A::download:
        c = {action, QStringLiteral("دانلود"), QStringLiteral("download"), {}, P::download, true};
        break;
    case A::toggleOfflined:
        // Both forms share the icon and the permission; the label and the green colour show that
        // all entries are already offline.
        if (allOfflined(entries, offlinedIds))
            c = {action, QStringLiteral("آفلاین موجود است"), QStringLiteral("offline_pin"), QStringLiteral("#4CAF50"),
                 P::download, true};
        else
            c = {action, QStringLiteral("تبدیل به وضعیت آفلاین"), QStringLiteral("offline_pin"), {}, P::download, true};
        break;
    }
    return c;
}

QList<DriveContextActionConfig> contextActionsFor(const QList<DriveContextAction> &pageActions,
                                                  const QList<FileEntryPtr> &entries, const QSet<qint64> &offlinedIds,
                                                  bool hidePreview)
{
    // One file among the entries is enough to turn this false and keep the preview row possible.
    bool allFolders = true;
    for (const FileEntryPtr &e : entries)
        allFolders = allFolders && e->isFolder();
    QList<DriveContextActionConfig> out;
    if (entries.isEmpty())
        return out;
    for (DriveContextAction a : pageActions) {
        // Built before the checks, because the permission and count rules are read from it.
        const DriveContextActionConfig c = getConfig(a, entries, offlinedIds);
        if (a == DriveContextAction::preview && (hidePreview || allFolders))
            continue;
        // An action without a permission skips this rule. Otherwise each entry has to grant it:
        // one refusal among three drops the row for all.
        if (c.permission) {
            bool granted = true;
            for (const FileEntryPtr &e : entries)
                granted = granted && e->hasPermission(*c.permission);
            if (!granted)
                continue;
        }
        // With two files selected, preview, manageUsers, shareableLink and rename fall away here.
        if (!c.supportsMultipleEntries && entries.size() != 1)
            continue;
        out.append(c);
    }
    return out;
}
