#pragma once
// How the update flow hands things to the system: the installer to the program
// associated with it, a release page to the default browser. Tests pass a fake.
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <memory>

/// An installer handed over right after its digest was checked: its path inside
/// the app's private folder and a descriptor of exactly the bytes that were
/// checked, open until the hand-over ends. An opener for another kind of file (a
/// package for the desktop's package installer) reads the same two.
struct CheckedInstaller
{
    QString path;
    int descriptor = -1;
};

class UpdateOpener
{
public:
    virtual ~UpdateOpener() = default;
    /// Opens the installer with its associated program; false when that fails. The
    /// installer (and its descriptor) stays valid until the task ends.
    virtual QCoro::Task<bool> openFile(const CheckedInstaller &installer) = 0;
    /// Opens an address in the default browser; false when that fails.
    virtual bool openUrl(const QUrl &url) = 0;
};

/// The desktop's own opener: the installer goes to the desktop portal as a
/// descriptor when there is one, else by its path (QDesktopServices).
std::unique_ptr<UpdateOpener> createDesktopUpdateOpener();
