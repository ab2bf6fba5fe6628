#pragma once
// The file-picker flow of the upload buttons and of the add sheet's "انتخاب فایل".
#include "core/lifetime.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class DriveState;
class FileChooser;
class Navigator;

/// The desktop's chooser opens as a window of its own: nothing of the app (its
/// loading overlay included) is drawn over it while it is open. The chosen files
/// are queued by the drive state into the folder on display (one quick step: each
/// upload reads its file's size only), and, with a navigator, the transfers screen
/// opens.
class UploadPicker : public QObject
{
    Q_OBJECT
public:
    /// Without a navigator the transfers screen stays closed (the add sheet).
    UploadPicker(DriveState *drive, Navigator *navigator, FileChooser *chooser, QObject *parent = nullptr);
    /// Opens the chooser; `screenShown` is asked when it returns: files chosen
    /// after their screen went away are not queued.
    QCoro::Task<> pickAndUploadFiles(std::function<bool()> screenShown = {});
    /// The chooser returned; an empty list means it was cancelled.
    void pickerClosed(const QStringList &paths, bool screenShown);

private:
    QPointer<DriveState> _drive;
    Navigator *_navigator;
    FileChooser *_chooser;
    Lifetime _lifetime;
};
