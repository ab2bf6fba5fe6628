#pragma once
// How the update flow hands things to the system: the installer to the program
// associated with it, a release page to the default browser. Tests pass a fake.
#include <QString>
#include <QUrl>
#include <memory>

class UpdateOpener
{
public:
    virtual ~UpdateOpener() = default;
    /// Opens a local file with its associated program; false when that fails.
    virtual bool openFile(const QString &path) = 0;
    /// Opens an address in the default browser; false when that fails.
    virtual bool openUrl(const QUrl &url) = 0;
};

/// The desktop's own opener (QDesktopServices).
std::unique_ptr<UpdateOpener> createDesktopUpdateOpener();
