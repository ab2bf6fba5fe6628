#include "drive/upload_picker.h"

#include "core/file_chooser.h"
#include "core/localization.h"
#include "core/navigator.h"
#include "drive/drive_state.h"

UploadPicker::UploadPicker(DriveState *drive, Navigator *navigator, FileChooser *chooser, QObject *parent)
    : QObject(parent)
    , _drive(drive)
    , _navigator(navigator)
    , _chooser(chooser)
{
}

QCoro::Task<> UploadPicker::pickAndUploadFiles(std::function<bool()> screenShown)
{
    if (!_chooser)
        co_return;
    const Lifetime::Watch alive = _lifetime.watch();
    const QString title = trans(QStringLiteral("انتخاب فایل برای آپلود"));
    const QStringList paths = co_await _chooser->chooseFiles(title);
    if (!alive)
        co_return;
    pickerClosed(paths, !screenShown || screenShown());
}

void UploadPicker::pickerClosed(const QStringList &paths, bool screenShown)
{
    if (paths.isEmpty() || !screenShown)
        return;
    if (_drive)
        _drive->uploadFiles(paths);
    if (_navigator)
        _navigator->push(QStringLiteral("transfers"));
}
