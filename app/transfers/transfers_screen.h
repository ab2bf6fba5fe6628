#pragma once
// The way into the transfers screen and the texts its rows show.
#include "transfers/file_transfer.h"

#include <QCoroTask>
#include <QObject>

class Navigator;
class TransferQueue;

namespace TransfersScreen {
/// Opens the route "transfers", waits until it is closed, then clears the queue's
/// completed transfers. Both must live for the run.
QCoro::Task<> open(Navigator *navigator, TransferQueue *queue);
}

/// Status text of a row: "متوقف", ":bytes باقی مانده", "درحال پردازش ...", "کامل شده" or the error.
QString transferStatusText(const FileTransfer *transfer);
