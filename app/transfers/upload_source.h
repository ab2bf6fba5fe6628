#pragma once
// What may be uploaded from the local disk: regular files (links followed) and
// folders. A FIFO would block the reader forever, a device never ends, and the
// files of the system's own file systems (/proc, /sys) announce a size of 0 while
// their reading gives something else: none of them is ever read for an upload.
#include <QString>

namespace uploadsource {

enum class Kind {
    file,    ///< a regular file
    folder,  ///< a folder (its files are uploaded into a folder of the same name)
    missing, ///< nothing there (or not reachable)
    special, ///< a FIFO, device or socket, or a file of a system file system
};

struct Checked
{
    Kind kind = Kind::missing;
    /// The path made absolute (a relative one is taken from the working folder).
    QString path;
};

Checked check(const QString &path);

/// Opens a regular file for reading, or fails (-1, errno set): never blocks on a FIFO
/// put in the file's place since it was checked, and refuses what is not a regular file.
int openRegular(const QString &path);

} // namespace uploadsource
