#pragma once
// The actions a page offers on its entries, in the order of the enumeration.
#include <QList>
#include <QString>
#include <QStringList>

enum class DriveContextAction {
    preview,
    manageUsers,
    shareableLink,
    toggleStarred,
    rename,
    move,
    delete_,
    restore,
    deleteForever,
    unshare,
    copyToOwnDrive,
    download,
    toggleOfflined,
};

/// The member's name ("delete" for `delete_`).
QString driveContextActionName(DriveContextAction action);
QStringList driveContextActionNames(const QList<DriveContextAction> &actions);

#include "entries/entry_permission.h"
#include "entries/file_entry.h"

#include <QSet>
#include <optional>

/// One action as the sheet offers it for a given set of entries: built afresh
/// each time the sheet opens.
struct DriveContextActionConfig
{
    DriveContextAction name = DriveContextAction::preview;
    /// Translation key of the row's label.
    QString displayName;
    /// Material icon name.
    QString icon;
    /// Icon colour as "#RRGGBB"; empty for the default colour.
    QString iconColor;
    std::optional<EntryPermission> permission;
    bool supportsMultipleEntries = true;
    /// Only for move and copy-to-own-drive: the picker offers copy only.
    bool disableMoveAction = false;
};

/// The action object of `action` for `entries` (never empty). `offlinedIds` are
/// the ids the offline store holds.
DriveContextActionConfig getConfig(DriveContextAction action, const QList<FileEntryPtr> &entries,
                                   const QSet<qint64> &offlinedIds);

/// The rows the sheet offers: the page's actions in its order, kept when the
/// preview rule, the permission rule and the count rule all pass.
QList<DriveContextActionConfig> contextActionsFor(const QList<DriveContextAction> &pageActions,
                                                  const QList<FileEntryPtr> &entries, const QSet<qint64> &offlinedIds,
                                                  bool hidePreview);

/// Height of the sheet's content: 57 per row and 50 for the header.
constexpr int contextSheetHeight(int rows)
{
    return 57 * rows + 50;
}

/// The member named `name`, or none.
std::optional<DriveContextAction> driveContextActionFromName(const QString &name);
