/*
 * Passes calls directly between two replaceable handlers, one for each end, so a handler has
 * finished when the call returns. Without a handler, `callProgram` answers notImplemented and
 * `callApp` only logs.
 */
#include "desktop/shell_channel.h"

#include "desktop/desktop_log.h"

Q_LOGGING_CATEGORY(lcDesktop, "abrinak.desktop")

ShellChannel::ShellChannel(QObject *parent)
    : QObject(parent)
{
}

void ShellChannel::setProgramHandler(Handler handler)
{
    _program = std::move(handler);
}

void ShellChannel::setAppHandler(Handler handler)
{
    _app = std::move(handler);
}

ShellCallResult ShellChannel::callProgram(const QString &method, const QVariant &arguments)
{
    if (!_program)
        return ShellCallResult::notImplemented();
    // A copy: the handler may replace itself while it runs.
    const Handler handler = _program;
    return handler(method, arguments);
}

void ShellChannel::callApp(const QString &method, const QVariant &arguments)
{
    if (!_app) {
        qCDebug(lcDesktop) << "shell call" << method << "with no app handler";
        return;
    }
    // Copied as in `callProgram`, since replacing `_app` during the call would destroy the
    // function being run.
    const Handler handler = _app;
    handler(method, arguments);
}
