// mount: the drive as a folder of the computer until Ctrl+C or "fusermount3 -u".
#include "cli/cli_commands.h"

#include "core/local_storage.h"
#include "drive/space_usage_state.h"
#include "entries/file_entries_api.h"
#include "mount/mount_objects.h"
#include "transfers/download_manager.h"
#include "transfers/transfer_queue.h"
#include "transfers/upload_manager.h"

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> stopSignals{0};

void onStopSignal(int) { ++stopSignals; }

/// Ctrl+C, a hang-up or a termination ask the mount to end; the old handlers come back after.
struct StopSignals
{
    struct sigaction old[3]{};
    static constexpr int which[3] = {SIGINT, SIGTERM, SIGHUP};
    StopSignals()
    {
        stopSignals = 0;
        struct sigaction sa{};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        for (int i = 0; i < 3; ++i)
            sigaction(which[i], &sa, &old[i]);
    }
    ~StopSignals()
    {
        for (int i = 0; i < 3; ++i)
            sigaction(which[i], &old[i], nullptr);
    }
};

} // namespace

QCoro::Task<> cmdMount(CliSession &s, CliArgs args)
{
    s.requireUser();
    QString dir = args.positional.isEmpty() ? DriveMount::defaultMountPoint() : args.positional.first();
    dir = QFileInfo(QDir::current().absoluteFilePath(dir)).absoluteFilePath();
    DriveMountOptions options = driveMountOptions(s.registry, dir);
    if (args.has(QStringLiteral("cache-size"))) {
        bool ok = false;
        const qint64 mib = args.value(QStringLiteral("cache-size")).toLongLong(&ok);
        if (!ok || mib < 64)
            throw CliError(CliExit::usage, QStringLiteral("--cache-size is a number of MiB, at least 64."));
        options.cacheLimitBytes = mib * 1024 * 1024;
    }
    if (args.has(QStringLiteral("refresh-after"))) {
        bool ok = false;
        const double seconds = args.value(QStringLiteral("refresh-after")).toDouble(&ok);
        if (!ok || seconds < 0.1)
            throw CliError(CliExit::usage, QStringLiteral("--refresh-after is a number of seconds, at least 0.1."));
        options.refreshAfterMs = int(seconds * 1000);
    }

    // Uploads of the command line's mount have a queue file of their own: the app,
    // running at the same time, keeps its own queue in the usual one.
    LocalStorage queueStorage = *s.registry.get<LocalStorage>();
    queueStorage.permanent = queueStorage.permanent.scopedToSubDir(QStringLiteral("mount-queue"));
    TransferQueue queue([]() -> Notifier * { return nullptr; }, s.registry.get<DownloadManager>(),
                        s.registry.get<UploadManager>(), &queueStorage);

    StopSignals stopOnSignal;
    DriveMount mount(s.api(), &queue, s.registry.get<SpaceUsageState>(), options);
    QString why;
    if (!mount.start(&why))
        throw CliError(CliExit::refused, QStringLiteral("Cannot mount the drive: %1").arg(why));
    s.out(QStringLiteral("The drive is mounted at %1. Press Ctrl+C (or run \"fusermount3 -u %1\") to unmount.")
              .arg(dir));
    while (mount.isMounted() && stopSignals == 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    mount.stop();
    // Files closed just before the end are on their way up; a second Ctrl+C leaves
    // them to the next mount, which sends them.
    const int seen = stopSignals;
    if (mount.pendingUploads() > 0)
        s.err(QStringLiteral("Waiting for %1 upload(s) to finish (Ctrl+C again to leave them for the next mount).")
                  .arg(mount.pendingUploads()));
    while (mount.pendingUploads() > 0 && stopSignals <= seen)
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    queue.flush();
    s.out(QStringLiteral("Unmounted."));
}
