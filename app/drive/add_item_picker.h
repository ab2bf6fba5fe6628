#pragma once
// The "انتخاب فایل" item of the add-new-item sheet: the loading overlay shows only
// when the file picker stays open longer than 300 ms; chosen files are queued
// into the folder on display (the transfers screen is not opened).
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class DriveState;
class LoadingOverlay;

class AddItemPicker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool overlayScheduled READ overlayScheduled NOTIFY changed)
public:
    static constexpr int overlayDelayMs = 300;
    /// Without a drive state chosen files go nowhere; without an overlay none shows.
    AddItemPicker(DriveState *drive, LoadingOverlay *overlay, QObject *parent = nullptr);

    Q_INVOKABLE void opened();
    /// The picker returned; no paths means it was cancelled.
    Q_INVOKABLE void closed(const QStringList &paths);
    /// Same, with the picker's file addresses.
    Q_INVOKABLE void closedWithUrls(const QList<QUrl> &files);
    [[nodiscard]] bool overlayScheduled() const { return _timer.isActive(); }

Q_SIGNALS:
    void changed();

private:
    QTimer _timer;
    bool _overlayShown = false;
    QPointer<DriveState> _drive;
    LoadingOverlay *_overlay;
};
