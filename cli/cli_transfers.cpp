// get and put on the app's own transfer code: the download facility (".partial"
// files resumed with range requests) and the upload manager.
#include "cli/cli_commands.h"
#include "cli/cli_entries.h"
#include "cli/cli_progress.h"

#include "entries/file_entries_api.h"
#include "transfers/download_destination.h"
#include "transfers/download_facility.h"
#include "transfers/upload_intake.h"
#include "transfers/upload_manager.h"
#include "transfers/upload_source.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <cerrno>
#include <cstring>
#include <memory>

/// Folders deeper than this are not followed (a loop or a hostile tree).
static constexpr int maxDepth = 64;

namespace {

// Both commands settle what they will move before moving it; here the pair joins a drive file to
// the exact local path it will get. Only files are planned, because planFolder creates the folders
// while it walks.
struct PlannedDownload
{
    FileEntry entry;
    QString destination;
};

// Walks the tree depth first and appends each file to `plan`. The local folder is made before its
// children are listed, so an empty drive folder still appears on disk. The entry and path are
// taken by value because the coroutine goes on using them after it has been suspended; `plan` is a
// reference and has to outlive the walk, which holds as long as callers await it.
QCoro::Task<> planFolder(CliSession &s, FileEntry folder, QString localFolder, QList<PlannedDownload> &plan, int depth)
{
    // cmdGet starts at depth 0, so a folder at depth 64 is still listed and one at depth 65 ends
    // the command.
    if (depth > maxDepth)
        throw CliError(CliExit::refused, QStringLiteral("Folders nested too deep under %1.").arg(printableName(folder.name)));
    if (!QDir().mkpath(localFolder))
        throw CliError(CliExit::refused, QStringLiteral("Cannot create the folder %1.").arg(localFolder));
    const QList<Json> children = co_await listFolder(s, folder.id);
    for (const Json &r : children) {
        FileEntry e = FileEntry::fromJson(r);
        // Worked out before `e` is moved away in either branch below.
        const QString local = safeDestination(localFolder, e.name);
        if (e.type == QLatin1String("folder"))
            co_await planFolder(s, std::move(e), local, plan, depth + 1);
        else
            plan.append({std::move(e), local});
    }
}

} // namespace

// Runs in three steps: the arguments become a flat plan, the plan is checked against what is on
// disk, and only then do transfers start. One failed file fails the command, but the files that
// completed stay.
QCoro::Task<> cmdGet(CliSession &s, CliArgs args)
{
    s.requireUser();
    // When -o is repeated, the last one counts.
    const QString dest = args.has(QStringLiteral("o")) ? args.value(QStringLiteral("o")) : QDir::currentPath();
    QList<PlannedDownload> plan;
    for (const QString &item : args.positional) {
        FileEntry e = co_await resolveEntry(s, item);
        if (e.type == QLatin1String("folder")) {
            const QString local = safeDestination(dest, e.name);
            co_await planFolder(s, e, local, plan, 0);
        } else if (args.positional.size() == 1 && !QFileInfo(dest).isDir()) {
            // One file and a destination that is no folder: the file's own name.
            QDir().mkpath(QFileInfo(dest).absolutePath());
            plan.append({std::move(e), dest});
        } else {
            // Reached with several items, or with one file when `dest` already is a folder; in
            // that second case mkpath changes nothing.
            QDir().mkpath(dest);
            plan.append({e, safeDestination(dest, e.name)});
        }
    }

    // The download code takes a file already at its destination as done. That is
    // right for a get run again after an interruption (same size), but a different
    // local file must not be passed off as the download, nor silently replaced.
    QStringList clashes;
    for (const PlannedDownload &p : plan) {
        const QFileInfo there(p.destination);
        // An entry of 1000 bytes accepts a local file of 1000 bytes and clashes with one of 999.
        // An entry without a size compares as -1, which no file has, so whatever is already there
        // clashes.
        if (there.exists() && (!there.isFile() || there.size() != p.entry.fileSize.value_or(-1)))
            clashes.append(p.destination);
    }
    // All clashes are named in one error, before any transfer has begun.
    if (!clashes.isEmpty())
        throw CliError(CliExit::refused, QStringLiteral("A different file is already there (remove it or choose "
                                                        "another -o): %1")
                                             .arg(clashes.join(QStringLiteral(", "))));

    DownloadFacility facility;
    // A terminal fetch of many small files should not wait half a second per file.
    facility.setPace(4, 0);
    // Declared after `facility`, so it is destroyed first; Qt then drops its connections and no
    // task can poke a waiter that is gone.
    CliWaiter waiter;
    // The pointer turns null if the task is deleted. The loop then no longer waits for it, and the
    // final report counts it as failed.
    struct Running { PlannedDownload item; QPointer<DownloadTask> task; };
    QList<Running> running;
    qint64 total = 0;
    qint64 resumed = 0;
    for (const PlannedDownload &p : plan) {
        DownloadTask *task = facility.add(s.api()->downloadUrl(QList<FileEntry>{p.entry}), p.destination);
        if (!task || task->destination() != p.destination)
            continue; // the same file asked for twice
        // Only the ends of transfers wake the command; the bar is redrawn on the waiter's timer.
        QObject::connect(task, &DownloadTask::statusChanged, &waiter, &CliWaiter::poke);
        // A file of unknown size adds nothing here or to `done` below, so the two stay comparable.
        total += p.entry.fileSize.value_or(0);
        // The size is 0 when there is no partial file, so only a resumed download raises the
        // baseline.
        resumed += QFileInfo(task->partialPath()).size();
        running.append({p, task});
    }
    // The bar and the JSON records share standard output, so JSON mode gets no bar even on a
    // terminal.
    CliProgress progress(s.env.outputIsTerminal && !s.json ? s.env.output : nullptr, total, QString(), resumed);
    QStringList failed;
    // Every pass counts all tasks afresh, so several changes merged into one wake-up lose nothing.
    // A status other than queued or downloading counts as ended.
    for (;;) {
        qint64 done = 0;
        int open = 0;
        QString current;
        for (const Running &r : running) {
            if (!r.task)
                continue;
            const auto st = r.task->status();
            // The progress is a fraction of the size: 0.25 of 4000 bytes adds 1000.
            done += qint64(r.task->progress() * double(r.item.entry.fileSize.value_or(0)));
            if (st == DownloadTask::Status::queued || st == DownloadTask::Status::downloading) {
                ++open;
                if (st == DownloadTask::Status::downloading && current.isEmpty())
                    current = r.item.entry.name;
            }
        }
        // Comes before the exit test so that the bar also gets the final count.
        progress.update(done, current);
        if (open == 0)
            break;
        // A poke that came since the last wait makes this return at once, so a transfer ending
        // during the pass is not missed.
        co_await waiter.next(std::chrono::milliseconds(200));
    }
    progress.finish();
    QStringList diskFailures;
    for (const Running &r : running) {
        if (r.task && r.task->status() == DownloadTask::Status::completed) {
            if (s.json) {
                Json j = r.item.entry.toJson();
                j["localPath"] = toStd(r.item.destination);
                s.outJson(j);
            }
        } else {
            failed.append(r.item.destination);
            // The local disk's own failures are said as such (a full disk, and where).
            if (r.task && r.task->diskErrorNumber() != 0) {
                // The folder is named rather than the file, so many files failing in one place
                // give the same line, and removeDuplicates() below leaves one of them.
                const QString where = QFileInfo(r.task->diskFailurePath()).absolutePath();
                diskFailures.append(r.task->diskErrorNumber() == ENOSPC || r.task->diskErrorNumber() == EDQUOT
                                        ? QStringLiteral("Disk full: no space left in %1.").arg(where)
                                        : QStringLiteral("Cannot write in %1: %2.")
                                              .arg(where, QString::fromLocal8Bit(std::strerror(r.task->diskErrorNumber()))));
            }
        }
    }
    diskFailures.removeDuplicates();
    for (const QString &line : std::as_const(diskFailures))
        s.err(line);
    if (!failed.isEmpty())
        throw CliError(CliExit::refused,
                       QStringLiteral("Download failed: %1\nThe partial file is kept; run the same get again to resume.")
                           .arg(failed.join(QStringLiteral(", "))));
    // The size is the sum of the planned files, not the bytes fetched now, so a resumed get
    // reports the whole amount.
    if (!s.json && s.env.outputIsTerminal)
        s.out(QStringLiteral("Downloaded %1 file(s), %2.").arg(running.size()).arg(cliSizeText(total)));
}

// Plans through the intake, keeps up to four uploads going, then reports the results in plan
// order, whatever order they finished in.
QCoro::Task<> cmdPut(CliSession &s, CliArgs args)
{
    s.requireUser();
    std::optional<qint64> parent;
    if (args.has(QStringLiteral("to"))) {
        const QString to = args.value(QStringLiteral("to"));
        parent = co_await resolveFolder(s, to);
    }
    // All arguments are checked before anything is sent, so a mistyped last path uploads nothing.
    for (const QString &item : args.positional)
        if (uploadsource::check(item).kind == uploadsource::Kind::missing)
            throw CliError(CliExit::usage, QStringLiteral("No such file or folder: %1").arg(item));
    // The app's own intake: files uploaded, folders recreated, FIFOs, devices and the
    // like never read (a FIFO would hang, /dev/zero never end, /proc files read empty).
    std::optional<QString> parentId;
    if (parent)
        parentId = QString::number(*parent);
    const uploadintake::Plan planned = co_await uploadintake::plan(s.api(), args.positional, parentId);
    // Reported now, while the rest still goes up; the count is added to the failures at the end,
    // so the command fails even if every planned file was uploaded.
    for (const QString &path : planned.skipped + planned.missing)
        s.err(QStringLiteral("Skipped %1: not a regular file or folder.").arg(path));
    if (planned.error)
        throw CliError(planned.error->noInternet ? CliExit::noConnection : CliExit::refused, planned.error->message);
    const QList<uploadintake::PlannedFile> &plan = planned.files;

    UploadManager *uploads = s.registry.get<UploadManager>();
    CliWaiter waiter;
    struct State { qint64 size = 0; int percent = 0; bool finished = false; FileEntryPtr entry; std::optional<BackendError> error; };
    // Shared with the callbacks, so a report arriving after the command has ended still writes to
    // a live list. The list keeps its size from here on, which keeps each index valid.
    auto states = std::make_shared<QList<State>>(plan.size());
    qint64 total = 0;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        (*states)[i].size = QFileInfo(plan.at(i).path).size();
        total += (*states)[i].size;
    }
    CliProgress progress(s.env.outputIsTerminal && !s.json ? s.env.output : nullptr, total, QString());
    // A few at once: many small files go faster, without opening all of them together.
    constexpr int parallel = 4;
    qsizetype next = 0;
    int running = 0;
    // The upload manager is not owned by this command and may report after `waiter` is gone; the
    // pointer is null by then.
    QPointer<CliWaiter> wake(&waiter);
    while (next < plan.size() || running > 0) {
        while (running < parallel && next < plan.size()) {
            // The callback gets its own copy of the index, because `next` moves on.
            const qsizetype i = next++;
            ++running;
            uploads->enqueue(FileUpload(plan.at(i).path, plan.at(i).parentId),
                             [states, i, wake](UploadTaskStatus status, std::optional<int> percent, const QString &,
                                               FileEntryPtr entry, const std::optional<BackendError> &error) {
                                 State &st = (*states)[i];
                                 if (percent)
                                     st.percent = *percent;
                                 // The first status other than running settles the result; later
                                 // reports cannot replace the entry or the error.
                                 if (status != UploadTaskStatus::running && !st.finished) {
                                     st.finished = true;
                                     st.entry = entry;
                                     st.error = error;
                                     if (status == UploadTaskStatus::complete)
                                         st.percent = 100;
                                 }
                                 if (wake && status != UploadTaskStatus::running)
                                     wake->poke();
                             });
        }
        qint64 done = 0;
        // Counted again from the states, so an upload that ended while the slots were being filled
        // frees its slot right away.
        running = 0;
        QString current;
        for (qsizetype i = 0; i < next; ++i) {
            const State &st = states->at(i);
            // A failed file counts in full too, so the bar can reach the end. Multiplying comes
            // before the integer division: 250 bytes at 50 percent give 125, whereas 50 / 100
            // first would give 0.
            done += st.finished ? st.size : st.size * st.percent / 100;
            if (!st.finished) {
                ++running;
                if (current.isEmpty())
                    current = QFileInfo(plan.at(i).path).fileName();
            }
        }
        progress.update(done, current);
        // Waits only when nothing can be started. With 10 files and one of the first four done,
        // `running` is 3 and the loop goes straight back to enqueue the fifth.
        if (running >= parallel || (next >= plan.size() && running > 0))
            co_await waiter.next(std::chrono::milliseconds(200));
    }
    progress.update(total);
    progress.finish();

    QStringList failures;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        const State &st = states->at(i);
        // Success needs an entry and no error; an upload that ended with neither is reported as
        // unanswered.
        if (st.error || !st.entry)
            failures.append(QStringLiteral("%1: %2").arg(plan.at(i).path,
                                                         st.error ? st.error->message : QStringLiteral("no answer")));
        else if (s.json)
            s.outJson(st.entry->toJson());
    }
    const qsizetype skipped = planned.skipped.size() + planned.missing.size();
    if (skipped > 0)
        failures.append(QStringLiteral("%1 item(s) skipped: only regular files and folders are uploaded.").arg(skipped));
    if (!failures.isEmpty()) {
        // A lost connection says so by its exit code.
        bool offline = false;
        // One upload lost to the connection is enough to choose that exit code for the whole run.
        for (const State &st : *states)
            offline = offline || (st.error && st.error->noInternet);
        throw CliError(offline ? CliExit::noConnection : CliExit::refused,
                       QStringLiteral("Upload failed:\n") + failures.join(QLatin1Char('\n')));
    }
    if (!s.json && s.env.outputIsTerminal)
        s.out(QStringLiteral("Uploaded %1 file(s), %2.").arg(plan.size()).arg(cliSizeText(total)));
}
