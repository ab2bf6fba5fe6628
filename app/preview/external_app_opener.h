#pragma once
// "Open in the default application": the entry's local copy (downloaded first
// when there is none) handed to the desktop.
#include "entries/file_entry.h"

#include <QCoroTask>
#include <QPointer>

class DesktopOpener;
class FilePreviewState;
class SnackBarPresenter;

class ExternalAppOpener
{
public:
    ExternalAppOpener(FilePreviewState *state, DesktopOpener *desktop, SnackBarPresenter *snackBars);
    /// False when there is no file or no program took it ("هیچ اپلیکیشن…" is shown then).
    QCoro::Task<bool> open(FileEntry entry);
    void setDesktopOpener(DesktopOpener *desktop) { _desktop = desktop; }

private:
    QPointer<FilePreviewState> _state;
    DesktopOpener *_desktop;
    SnackBarPresenter *_snackBars;
};
