#include "transfers/transfers_screen.h"

#include "core/dialogs.h"
#include "core/localization.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "core/text_helpers.h"
#include "transfers/transfer_queue.h"

#include <QCoroSignal>
#include <QPointer>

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
            return t->backednError->message;
        return trans(QStringLiteral("خطا. برای ادامه کلیک کنید."));
    }
    return {};
}

static UploadPicker::UploadFiles &uploadFilesHandler()
{
    static UploadPicker::UploadFiles handler;
    return handler;
}

void UploadPicker::setUploadFiles(UploadFiles handler)
{
    uploadFilesHandler() = std::move(handler);
}

UploadPicker::UploadPicker(QObject *parent)
    : QObject(parent)
{
    _timer.setSingleShot(true);
    _timer.setInterval(overlayDelayMs);
    connect(&_timer, &QTimer::timeout, this, [] {
        LoadingDialog::instance()->show(false, trans(QStringLiteral("آماده سازی فایل برای آپلود")));
    });
}

void UploadPicker::pickerOpened()
{
    _timer.start();
}

void UploadPicker::pickerClosed(const QStringList &paths, const std::optional<QString> &parentId, bool screenShown)
{
    const bool shown = !_timer.isActive();
    _timer.stop();
    if (shown)
        LoadingDialog::instance()->hide();
    if (paths.isEmpty() || !screenShown)
        return;
    if (uploadFilesHandler()) {
        uploadFilesHandler()(paths, parentId);
    } else if (auto *queue = Registry::instance().get<TransferQueue>()) {
        for (const QString &p : paths)
            queue->addUpload(FileUpload(p, parentId));
    }
    Navigator::instance()->push(QStringLiteral("transfers"));
}
