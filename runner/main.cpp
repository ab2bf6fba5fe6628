// The program the user starts: keeps one instance per user, hands the files of
// a later start to the running one, owns the event loop and hosts the app module.
#include "command_line.h"
#include "installation_check.h"
#include "desktop/shell_channel.h"
#include "main/startup.h"
#include "platform_console.h"
#include "program_shell.h"
#include "single_instance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

/// Relative paths mean the folder this start was made in, not the running instance's.
static QStringList absolutePaths(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        out.append(p.isEmpty() || QDir::isAbsolutePath(p) ? p : QFileInfo(p).absoluteFilePath());
    return out;
}

int main(int argc, char *argv[])
{
    // The help and the version need no display: answered before the toolkit starts.
    {
        QStringList raw;
        for (int i = 1; i < argc; ++i)
            raw.append(QString::fromLocal8Bit(argv[i]));
        const InfoRequest info = infoRequest(splitCommandLine(raw));
        if (info != InfoRequest::none) {
            const QString text = info == InfoRequest::help ? programHelp() : programVersion();
            std::fputs(text.toLocal8Bit().constData(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    QApplication::setOrganizationName(QStringLiteral(ABRINAK_COMPANY));
    QApplication::setApplicationName(QStringLiteral(ABRINAK_PRODUCT));
    QApplication::setApplicationVersion(QStringLiteral(ABRINAK_VERSION));
    // Windows and notifications are matched to the installed desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(ABRINAK_DESKTOP_ID));
#if defined(Q_OS_LINUX)
    // The desktop's own file chooser through the XDG desktop portal (the portal's
    // theme falls back to the desktop theme's chooser, then to Qt's own window),
    // unless the user chose a theme.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME")
        && QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath)
                             + QStringLiteral("/platformthemes/libqxdgdesktopportal.so")))
        qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
#endif
    QApplication app(argc, argv);
    // Developer detail stays quiet unless QT_LOGGING_RULES asks for it.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("abrinak.*.debug=false"));

    const CommandLine line = splitCommandLine(QApplication::arguments().mid(1));
    // A check of this installation, before any instance is looked for: it never
    // hands anything to a running program.
    if (line.appArguments.contains(QLatin1String("--check-installation")))
        return checkInstallation();
    const QStringList uploads = absolutePaths(line.uploadPaths);

    SingleInstance instance;
    // A running instance takes the files and shows its window; this start ends.
    // When none answers, this start runs as an instance of its own.
    if (!instance.acquire()) {
        switch (instance.handOff(uploads)) {
        case SingleInstance::HandOff::delivered:
            return 0;
        case SingleInstance::HandOff::notTaken:
            std::fprintf(stderr, "The running Abrinak did not take the files in time; try again.\n");
            return 1;
        case SingleInstance::HandOff::noInstance:
            break;
        }
    }

    attachConsole();

    // The tray keeps the app alive when the window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    ShellChannel channel;
    ProgramShell shell(&channel, uploads);
    instance.setReady([&shell] { return shell.canTakeMore(); });
    QObject::connect(&instance, &SingleInstance::pathsReceived, &app,
                     [&shell](const QStringList &paths) { shell.deliver(paths); });
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [] { abrinak::showMainWindow(); });

    abrinak::StartOptions options = abrinak::parseStartOptions(QStringList{QApplication::arguments().value(0)}
                                                               + line.appArguments);
    options.shellChannel = &channel;
    abrinak::startApp(app, options);
    return QApplication::exec();
}
