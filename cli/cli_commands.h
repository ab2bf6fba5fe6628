/*
 * Declares the coroutines that dispatch awaits once the app's set-up is done. Each takes the
 * session by reference, so the session must outlive the call, and its arguments by value, so they
 * stay valid while it is suspended and may be used up.
 */
#pragma once
// The commands; each throws CliError or BackendError on failure.
#include "cli/cli_session.h"

#include <QCoroTask>

QCoro::Task<> cmdLogin(CliSession &s, CliArgs args);
QCoro::Task<> cmdLogout(CliSession &s, CliArgs args);
QCoro::Task<> cmdWhoami(CliSession &s, CliArgs args);

QCoro::Task<> cmdLs(CliSession &s, CliArgs args);
QCoro::Task<> cmdMkdir(CliSession &s, CliArgs args);
QCoro::Task<> cmdMvCp(CliSession &s, CliArgs args, bool copy);
QCoro::Task<> cmdRm(CliSession &s, CliArgs args);
QCoro::Task<> cmdRestore(CliSession &s, CliArgs args);
QCoro::Task<> cmdStar(CliSession &s, CliArgs args, bool star);
QCoro::Task<> cmdUsage(CliSession &s, CliArgs args);
QCoro::Task<> cmdShare(CliSession &s, CliArgs args);
QCoro::Task<> cmdLink(CliSession &s, CliArgs args);

QCoro::Task<> cmdGet(CliSession &s, CliArgs args);
QCoro::Task<> cmdPut(CliSession &s, CliArgs args);

QCoro::Task<> cmdMount(CliSession &s, CliArgs args);
