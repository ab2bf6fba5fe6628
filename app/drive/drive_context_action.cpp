#include "drive/drive_context_action.h"

QString driveContextActionName(DriveContextAction action)
{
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
