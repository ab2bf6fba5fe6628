/*
 * Queues upload paths until the app's takePendingUploads call drains them; that call also sets the
 * flag that makes deliver push later paths straight through the channel.
 */
#include "program_shell.h"

#include "desktop/shell_channel.h"
#include "runner_log.h"

ProgramShell::ProgramShell(ShellChannel *channel, QStringList pending)
    : _channel(channel)
    , _pending(std::move(pending))
{
    if (!_channel)
        return;
    _channel->setProgramHandler([this](const QString &method, const QVariant &) {
        if (method != QLatin1String("takePendingUploads"))
            return ShellCallResult::notImplemented();
        // From here on deliver bypasses the queue, so a repeated call returns an empty list.
        _appReady = true;
        QVariantList list;
        for (const QString &p : std::as_const(_pending))
            list.append(p);
        qCDebug(lcInstance).noquote() << "the app took" << list.size() << "pending paths";
        _pending.clear();
        return ShellCallResult::success(list);
    });
}

ProgramShell::~ProgramShell()
{
    // The handler captures this, so it must be gone before the object is; the channel has to
    // outlive the shell.
    if (_channel)
        _channel->setProgramHandler(nullptr);
}

void ProgramShell::deliver(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    if (_appReady && _channel) {
        QVariantList list;
        for (const QString &p : paths)
            list.append(p);
        _channel->callApp(QStringLiteral("uploadFiles"), list);
        return;
    }
    // Appended behind the command line's own paths, so the app receives them in order of arrival.
    _pending.append(paths);
}
