#include "transfers/transfers_screen.h"

#include "core/localization.h"
#include "core/navigator.h"
#include "core/text_helpers.h"
#include "transfers/transfer_queue.h"

#include <QCoroSignal>

QCoro::Task<> TransfersScreen::open(Navigator *nav, TransferQueue *queue)
{
    if (!nav || !nav->push(QString::fromLatin1("transfers")))
        co_return;
    const qsizetype depth = nav->stack().size();
    // Closed once the stack no longer holds the transfers page at its place.
    while (nav->stack().size() >= depth && nav->stack().value(depth - 1) == QLatin1String("transfers"))
        co_await qCoro(nav, &Navigator::stackChanged);
    if (queue)
        queue->clearCompleted();
}

QString transferStatusText(const FileTransfer *t)
{
    if (!t)
        return trans(QStringLiteral("درحال پردازش ..."));
    switch (t->status) {
    case TransferQueueStatus::paused:
        return trans(QStringLiteral("متوقف"));
    case TransferQueueStatus::inProgress:
        if (t->progress.bytesLeft == 0)
            return trans(QStringLiteral("درحال پردازش ..."));
        return trans(QStringLiteral(":bytes باقی مانده"), {{QStringLiteral("bytes"), sizeText(t->progress.bytesLeft)}});
    case TransferQueueStatus::completed:
        return trans(QStringLiteral("کامل شده"));
    case TransferQueueStatus::error:
        if (t->backednError)
            return trans(t->backednError->message);
        return trans(QStringLiteral("خطا. برای ادامه کلیک کنید."));
    }
    return {};
}
