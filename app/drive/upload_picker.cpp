/*
 * Delays the loading overlay while a file picker is open, then passes the chosen files to the
 * drive state and shows the transfers screen. A pickerOpened() call is paired with a later
 * pickerClosed().
 */
#include "drive/upload_picker.h"

#include "core/localization.h"
#include "core/navigator.h"
#include "core/screen_services.h"
#include "drive/drive_state.h"

UploadPicker::UploadPicker(DriveState *drive, LoadingOverlay *loading, Navigator *navigator, QObject *parent)
    : QObject(parent)
    , _drive(drive)
    , _loading(loading)
    , _navigator(navigator)
{
    _timer.setSingleShot(true);
    _timer.setInterval(overlayDelayMs);
    connect(&_timer, &QTimer::timeout, this, [this] {
        if (_loading)
            _loading->showLoading(trans(QStringLiteral("آماده سازی فایل برای آپلود")));
    });
}

void UploadPicker::pickerOpened()
{
    _timer.start();
}

void UploadPicker::pickerClosed(const QStringList &paths, bool screenShown)
{
    // Read before stop(), which would make the timer inactive in either case. Closed after 200 ms
    // it is still running and there is no overlay to hide; after 450 ms it has fired.
    const bool shown = !_timer.isActive();
    _timer.stop();
    if (shown && _loading)
        _loading->hideLoading();
    if (paths.isEmpty() || !screenShown)
        return;
    if (_drive)
        _drive->uploadFiles(paths);
    if (_navigator)
        _navigator->push(QStringLiteral("transfers"));
}
