/*
 * Holds back the overlay for preparing an upload with a single-shot timer: opened starts it, and
 * closed stops it, hides the overlay only if it was shown, and passes the chosen paths to the
 * drive state.
 */
#include "drive/add_item_picker.h"

#include "core/screen_services.h"
#include "core/localization.h"
#include "drive/drive_state.h"

#include <QUrl>

AddItemPicker::AddItemPicker(DriveState *drive, LoadingOverlay *overlay, QObject *parent)
    : QObject(parent)
    , _drive(drive)
    , _overlay(overlay)
{
    _timer.setSingleShot(true);
    _timer.setInterval(overlayDelayMs);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _overlayShown = true;
        if (_overlay)
            _overlay->showLoading(trans(QStringLiteral("آماده سازی فایل برای آپلود")));
        Q_EMIT changed();
    });
}

void AddItemPicker::opened()
{
    _overlayShown = false;
    _timer.start();
    Q_EMIT changed();
}

void AddItemPicker::closed(const QStringList &paths)
{
    // A picker closed after 200 ms stops the timer in time, so the overlay never appears.
    _timer.stop();
    if (_overlayShown && _overlay)
        _overlay->hideLoading();
    _overlayShown = false;
    Q_EMIT changed();
    if (paths.isEmpty())
        return;
    if (_drive)
        _drive->uploadFiles(paths);
}

void AddItemPicker::closedWithUrls(const QList<QUrl> &files)
{
    QStringList paths;
    // Addresses that are not local files are dropped; if none is left, closed treats it as a
    // cancel.
    for (const QUrl &u : files)
        if (u.isLocalFile())
            paths.append(u.toLocalFile());
    closed(paths);
}
