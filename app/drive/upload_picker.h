#pragma once
// The file-picker flow of the upload buttons.
#include <QObject>
#include <QStringList>
#include <QTimer>

class DriveState;
class LoadingOverlay;
class Navigator;

/// The loading overlay appears only when the picker stays open longer than
/// 300 ms; the chosen files are queued by the drive state into the folder on
/// display, and the transfers screen is opened.
class UploadPicker : public QObject
{
    Q_OBJECT
public:
    static constexpr int overlayDelayMs = 300;

    UploadPicker(DriveState *drive, LoadingOverlay *loading, Navigator *navigator, QObject *parent = nullptr);
    /// The picker was opened.
    void pickerOpened();
    /// The picker returned; an empty list means it was cancelled. `screenShown`
    /// says whether the calling screen is still on display.
    void pickerClosed(const QStringList &paths, bool screenShown);
    [[nodiscard]] bool overlayScheduled() const { return _timer.isActive(); }

private:
    DriveState *_drive;
    LoadingOverlay *_loading;
    Navigator *_navigator;
    QTimer _timer;
};
