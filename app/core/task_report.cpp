/*
 * Runs a task in the background and turns the exception that ends it into a snack bar or a log
 * line. Without a presenter a backend refusal is logged as information, not as a warning.
 */
#include "core/task_report.h"

#include "core/backend_error.h"
#include "core/localization.h"
#include "core/screen_services.h"

void reportFailure(const std::exception &failure, const TaskReport &report)
{
    if (const auto *backend = dynamic_cast<const BackendError *>(&failure)) {
        if (report.snackBars)
            report.snackBars->presentSnackBar(trans(backend->message));
        else
            qCInfo(report.log) << report.action << "refused:" << backend->message;
        return;
    }
    qCWarning(report.log) << report.action << "failed:" << failure.what();
}

namespace {

// Parameters are taken by value so that they live in the coroutine's frame after `startReported`
// has returned. The watch is tested before reporting, since `report.snackBars` is a plain pointer.
QCoro::Task<> runReported(QCoro::Task<> task, Lifetime::Watch owner, TaskReport report)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        if (owner)
            reportFailure(e, report);
    }
}

} // namespace

void startReported(QCoro::Task<> task, Lifetime::Watch owner, TaskReport report)
{
    // Not waited for: the task runs on by itself and reports its own end.
    runReported(std::move(task), std::move(owner), report);
}
