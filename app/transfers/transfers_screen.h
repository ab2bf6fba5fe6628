#pragma once
// The ways into the transfers screen and the texts its rows show.
#include "transfers/file_transfer.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

class Navigator;
class TransferQueue;

namespace TransfersScreen {
/// Opens the route "transfers", waits until it is closed, then clears the queue's
/// completed transfers. Both must live for the run.
QCoro::Task<> open(Navigator *navigator, TransferQueue *queue);
}

/// Status text of a row: "متوقف", ":bytes باقی مانده", "درحال پردازش ...", "کامل شده" or the error.
QString transferStatusText(const FileTransfer *transfer);

/// The file-picker flow of the upload buttons: the loading overlay appears only
/// when the picker stays open longer than 300 ms; chosen files are queued into the
/// folder on display and the transfers screen is opened.
class UploadPicker : public QObject
{
    Q_OBJECT
public:
    static constexpr int overlayDelayMs = 300;
    /// Hands the chosen paths to whoever queues them (the drive state); by
    /// default each becomes a FileUpload into `parentId` through the queue.
    using UploadFiles = std::function<void(const QStringList &paths, const std::optional<QString> &parentId)>;
    static void setUploadFiles(UploadFiles handler);

    explicit UploadPicker(QObject *parent = nullptr);
    /// The picker was opened.
    void pickerOpened();
    /// The picker returned; an empty list means it was cancelled. `screenShown`
    /// says whether the calling screen is still on display.
    void pickerClosed(const QStringList &paths, const std::optional<QString> &parentId, bool screenShown);
    [[nodiscard]] bool overlayScheduled() const { return _timer.isActive(); }

private:
    QTimer _timer;
};
