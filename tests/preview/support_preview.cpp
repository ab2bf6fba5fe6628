#include "preview/support_preview.h"

#include "core/dialogs.h"
#include "support/await.h"
#include "support/support_signin.h"
#include "transfers/file_upload.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

PreviewRig::PreviewRig() = default;

PreviewRig::~PreviewRig()
{
    state.reset();
    offline.reset();
}

bool PreviewRig::start()
{
    if (!startBackend())
        return false;
    offline = std::make_unique<OfflinedEntries>(api.get(), queue.get());
    state = std::make_unique<FilePreviewState>(offline.get(), &storage, api.get(), LoadingDialog::instance(),
                                               &snackBars, &desktop);
    return client->accessToken().has_value();
}

FileEntryPtr PreviewRig::uploadFile(const QString &name, const QByteArray &content)
{
    const QString path = work.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return {};
    f.close();
    FileEntryPtr created;
    auto c = QObject::connect(queue.get(), &TransferQueue::uploadCompleted, [&created](FileEntryPtr e) { created = e; });
    awaitTask(queue->addUpload(FileUpload(path, std::nullopt)));
    waitUntil([&] { return created != nullptr; });
    QObject::disconnect(c);
    return created;
}

bool PreviewRig::keepOffline(const FileEntryPtr &entry)
{
    awaitTask(offline->offline({entry}));
    return waitUntil([&] { return offline->isFullyDownloaded(*entry); });
}

QByteArray makePdf(int pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPixelSize(48);
        painter.setFont(font);
        for (int i = 1; i <= pages; ++i) {
            if (i > 1)
                writer.newPage();
            painter.drawText(QRect(0, 0, 400, 500), Qt::AlignCenter, QStringLiteral("Page %1").arg(i));
        }
    }
    return buffer.data();
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}
