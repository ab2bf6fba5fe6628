#pragma once
// The way into the transfers screen and the texts its rows show.
#include "transfers/file_transfer.h"

#include <QObject>

class Navigator;
class TransferQueue;

namespace TransfersScreen {
/// Opens the route "transfers" and, once it is closed, clears the queue's completed
/// transfers (nothing is left waiting if the navigator or the queue goes first).
void open(Navigator *navigator, TransferQueue *queue);
}

/// Status text of a row: "متوقف", ":bytes باقی مانده", "درحال پردازش ...", "کامل شده" or the error.
QString transferStatusText(const FileTransfer *transfer);
