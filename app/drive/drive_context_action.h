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
