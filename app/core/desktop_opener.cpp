#include "core/desktop_opener.h"

#include "core/desktop_portal.h"

#include <QCoroProcess>
#include <QFile>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

static Q_LOGGING_CATEGORY(lcOpener, "abrinak.desktop.open")

QCoro::Task<bool> SystemDesktopOpener::open(QUrl url)
{
    if (url.isEmpty())
        co_return false;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The desktop portal first: it reaches the desktop's own choice of program.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (desktop_portal::available(bus)) {
        bool taken = false;
        if (url.isLocalFile()) {
            QFile file(url.toLocalFile());
            if (file.open(QIODevice::ReadOnly))
                taken = co_await desktop_portal::openFile(file.handle(), bus);
        } else {
            taken = co_await desktop_portal::openUri(url, bus);
        }
        if (taken)
            co_return true;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!program.isEmpty()) {
        // Deleted by its parent-less owner below, also when it outlives the wait.
        auto *process = new QProcess();
        process->setProgram(program);
        process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start();
        const bool started = co_await qCoro(process).waitForStarted();
        if (!started) {
            qCWarning(lcOpener) << "xdg-open did not start";
            process->deleteLater();
            co_return false;
        }
        const bool finished = co_await qCoro(process).waitForFinished(std::chrono::milliseconds(settleMs));
        if (!finished) {
            // A program in front of the user: it has the address. The process is
            // left to end by itself and deleted then.
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            co_return true;
        }
        const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        if (!ok)
            qCInfo(lcOpener) << "xdg-open found no program, exit code" << process->exitCode();
        process->deleteLater();
        co_return ok;
    }
#endif
    co_return QDesktopServices::openUrl(url);
}
