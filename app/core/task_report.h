#pragma once
// The one way a task's failure reaches the user, and the one way a state object
// starts a task it does not wait for.
#include "core/lifetime.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <exception>

class SnackBarPresenter;

/// Where a failed task is reported, and under which name in the log.
struct TaskReport
{
    /// The backend's refusals go here (none: they are only logged).
    SnackBarPresenter *snackBars = nullptr;
    const QLoggingCategory &log;
    /// What the task does, for the log ("sharing" logs "sharing failed: ...").
    const char *action = "a task";
};

/// Reports the failure that ended a task: a BackendError's message (translated) in
/// the snack bar; anything else is a fault of the app, which a snack bar cannot
/// explain, and goes to the log.
void reportFailure(const std::exception &failure, const TaskReport &report);

/// Starts `task` without waiting for it; a failure it ends with is reported as
/// reportFailure() does, unless `owner` (the object that started it) has gone.
void startReported(QCoro::Task<> task, Lifetime::Watch owner, TaskReport report);
