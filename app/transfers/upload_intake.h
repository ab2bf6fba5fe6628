#pragma once
// The one way local paths become uploads, whoever hands them over (the file picker,
// a drop on the list, a later start of the program, the command line): repeats are
// removed, regular files are uploaded, folders are recreated in the drive with what
// they hold, and everything else (missing paths, FIFOs, devices, sockets, files of
// the system's own file systems) is skipped and named.
#include "core/backend_error.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class FileEntriesApi;
class TransferQueue;

namespace uploadintake {

/// Folders deeper than this are not gone into (a loop of bind mounts would never end).
constexpr int maxDepth = 64;
/// The most files one hand-over may queue.
constexpr int maxFiles = 100000;

struct PlannedFile
{
    QString path;
    std::optional<QString> parentId;
};

struct Plan
{
    QList<PlannedFile> files;
    /// Folders made in the drive.
    int folders = 0;
    /// Paths that are there but are not a regular file or folder.
    QStringList skipped;
    /// Paths with nothing there.
    QStringList missing;
    /// A folder that could not be made ends the plan there: what came before stands.
    std::optional<BackendError> error;
};

/// Checks the paths in their order (first occurrence kept); recreates each folder in
/// `parentId` through `api` and plans its files there. Without `api` folders are skipped.
QCoro::Task<Plan> plan(FileEntriesApi *api, QStringList paths, std::optional<QString> parentId);

/// plan(), then each planned file queued with the queue's addUpload.
QCoro::Task<Plan> take(TransferQueue *queue, FileEntriesApi *api, QStringList paths,
                       std::optional<QString> parentId);

/// What the user is told of the skipped paths, or none when nothing was skipped.
std::optional<QString> skippedMessage(const Plan &plan);

} // namespace uploadintake
