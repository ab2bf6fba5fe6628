#include "transfers/transfers_screen.h"

#include "core/localization.h"
#include "core/navigator.h"
#include "core/text_helpers.h"
#include "transfers/transfer_queue.h"

#include <memory>

void TransfersScreen::open(Navigator *nav, TransferQueue *queue)
{
    if (!nav || !nav->push(QString::fromLatin1("transfers")))
        return;
    const qsizetype depth = nav->stack().size();
    // Closed once the stack no longer holds the transfers page at its place. A connection
    // rather than a task waiting for the signal: it goes with the navigator or the queue,
    // where a waiting task would be left behind.
    auto closed = std::make_shared<QMetaObject::Connection>();
    QObject *context = queue ? static_cast<QObject *>(queue) : nav;
    *closed = QObject::connect(nav, &Navigator::stackChanged, context, [nav, queue, depth, closed] {
        if (nav->stack().size() >= depth && nav->stack().value(depth - 1) == QLatin1String("transfers"))
            return;
        QObject::disconnect(*closed);
        if (queue)
            queue->clearCompleted();
    });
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
