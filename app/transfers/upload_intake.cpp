#include "transfers/upload_intake.h"

#include "core/localization.h"
#include "core/text_helpers.h"
#include "entries/file_entries_api.h"
#include "transfers/file_upload.h"
#include "transfers/transfer_queue.h"
#include "transfers/transfers_log.h"
#include "transfers/upload_source.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

namespace uploadintake {

namespace {

QCoro::Task<> planPath(FileEntriesApi *api, uploadsource::Checked c, std::optional<QString> parentId, int depth,
                       Plan &plan);

/// Recreates the folder at `path` under `parentId` and plans what it holds.
QCoro::Task<> planFolder(FileEntriesApi *api, QString path, std::optional<QString> parentId, int depth, Plan &plan)
{
    if (depth > maxDepth) {
        plan.skipped.append(path);
        co_return;
    }
    // Arguments as named values: GCC 12 frees temporaries of a throwing co_await twice.
    const QString name = QFileInfo(path).fileName();
    FileEntry folder;
    try {
        folder = co_await api->createFolder(name, parentId);
    } catch (const BackendError &e) {
        plan.error = e;
        co_return;
    }
    ++plan.folders;
    const std::optional<QString> folderId = QString::number(folder.id);
    // Links inside are not followed: one to a parent would never end. FIFOs, devices and
    // sockets are listed ("System") so that they are named as skipped, not left out unsaid.
    const QFileInfoList children = QDir(path).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
        QDir::Name | QDir::DirsFirst);
    for (const QFileInfo &child : children) {
        const uploadsource::Checked c = uploadsource::check(child.filePath());
        co_await planPath(api, c, folderId, depth + 1, plan);
    }
}

/// One checked path into the plan, under `parentId`.
QCoro::Task<> planPath(FileEntriesApi *api, uploadsource::Checked c, std::optional<QString> parentId, int depth,
                       Plan &plan)
{
    if (plan.error)
        co_return; // the error says that the rest was not done
    if (plan.files.size() >= maxFiles) {
        plan.skipped.append(c.path);
        co_return;
    }
    switch (c.kind) {
    case uploadsource::Kind::file:
        plan.files.append({c.path, parentId});
        break;
    case uploadsource::Kind::folder:
        if (api)
            co_await planFolder(api, c.path, parentId, depth, plan);
        else
            plan.skipped.append(c.path);
        break;
    case uploadsource::Kind::special:
        plan.skipped.append(c.path);
        break;
    case uploadsource::Kind::missing:
        plan.missing.append(c.path);
        break;
    }
}

} // namespace

QCoro::Task<Plan> plan(FileEntriesApi *api, QStringList paths, std::optional<QString> parentId)
{
    Plan plan;
    QSet<QString> seen;
    for (const QString &given : std::as_const(paths)) {
        const uploadsource::Checked c = uploadsource::check(given);
        if (c.path.isEmpty() || seen.contains(c.path))
            continue;
        seen.insert(c.path);
        co_await planPath(api, c, parentId, 0, plan);
    }
    if (!plan.skipped.isEmpty() || !plan.missing.isEmpty())
        qCInfo(lcTransfers) << "uploads skipped:" << plan.skipped.size() << "not regular files," << plan.missing.size()
                            << "missing";
    co_return plan;
}

QCoro::Task<Plan> take(TransferQueue *queue, FileEntriesApi *api, QStringList paths, std::optional<QString> parentId)
{
    Plan planned = co_await plan(api, std::move(paths), std::move(parentId));
    if (queue)
        for (const PlannedFile &f : std::as_const(planned.files))
            queue->addUpload(FileUpload(f.path, f.parentId));
    co_return planned;
}

std::optional<QString> skippedMessage(const Plan &plan)
{
    // Something that is there but cannot be uploaded says why; a path with nothing there
    // says that it was not found.
    const bool special = !plan.skipped.isEmpty();
    const QStringList &left = special ? plan.skipped : plan.missing;
    if (left.isEmpty())
        return std::nullopt;
    if (!special && plan.files.isEmpty() && plan.folders == 0)
        return trans(QStringLiteral("فایلی برای آپلود پیدا نشد."));
    if (left.size() == 1)
        return trans(special ? QStringLiteral("\":name\" آپلود نشد؛ فقط فایل ها و پوشه ها آپلود می شوند.")
                             : QStringLiteral("\":name\" پیدا نشد."),
                     {{QStringLiteral("name"), displayName(QFileInfo(left.first()).fileName())}});
    return trans(special ? QStringLiteral(":count مورد آپلود نشد؛ فقط فایل ها و پوشه ها آپلود می شوند.")
                         : QStringLiteral(":count مورد پیدا نشد."),
                 {{QStringLiteral("count"), QString::number(left.size())}});
}

} // namespace uploadintake
