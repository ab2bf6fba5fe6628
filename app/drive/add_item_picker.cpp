#include "drive/add_item_picker.h"

#include "core/screen_services.h"
#include "core/localization.h"
#include "core/registry.h"
#include "drive/drive_state.h"

#include <QUrl>

AddItemPicker::AddItemPicker(QObject *parent)
    : QObject(parent)
{
    _timer.setSingleShot(true);
    _timer.setInterval(overlayDelayMs);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _overlayShown = true;
        if (LoadingOverlay *o = overlay())
            o->showLoading(trans(QStringLiteral("آماده سازی فایل برای آپلود")));
        Q_EMIT changed();
    });
}

LoadingOverlay *AddItemPicker::overlay() const
{
    return _overlay ? _overlay : Registry::instance().get<LoadingOverlay>();
}

void AddItemPicker::opened()
{
    _overlayShown = false;
    _timer.start();
    Q_EMIT changed();
}

void AddItemPicker::closed(const QStringList &paths)
{
    _timer.stop();
    LoadingOverlay *o = overlay();
    if (_overlayShown && o)
        o->hideLoading();
    _overlayShown = false;
    Q_EMIT changed();
    if (paths.isEmpty())
        return;
    DriveState *drive = _drive ? _drive.data() : Registry::instance().get<DriveState>();
    if (drive)
        drive->uploadFiles(paths);
}

void AddItemPicker::closedWithUrls(const QList<QUrl> &files)
{
    QStringList paths;
    for (const QUrl &u : files)
        if (u.isLocalFile())
            paths.append(u.toLocalFile());
    closed(paths);
}
