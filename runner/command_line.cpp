/*
 * Sorts a start's arguments into upload paths and app arguments in one pass, then looks through
 * the second list for a request for help or version. Both texts are returned rather than printed,
 * so the caller picks stream and encoding. No state is kept between calls and no application
 * object is needed, so main can split the raw argv before QApplication exists and split again
 * afterwards.
 */
#include "command_line.h"

/// The argument as it survives a round trip through UTF-8, or empty when it cannot.
static QString validText(const QString &argument)
{
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument.at(i);
        // The bound is tested before the next unit is read. A high surrogate in last place
        // therefore falls through to the check below.
        if (c.isHighSurrogate() && i + 1 < argument.size() && argument.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return {};
    }
    return argument;
}

// "--upload a b --size 800x600 --upload c" gives the uploads a, b, c and the app arguments --size,
// 800x600.
CommandLine splitCommandLine(const QStringList &arguments)
{
    CommandLine line;
    bool inUploads = false;
    for (const QString &raw : arguments) {
        const QString argument = validText(raw);
        // Tested before the "--" rule, which would otherwise match this word too and close the
        // group it opens.
        if (argument == QLatin1String("--upload")) {
            inUploads = true;
            continue;
        }
        // The option that ends a group is itself kept for the app, as is a bare "--". A single
        // dash ends nothing: "--upload a -h" uploads a path named "-h", while "--upload a --help"
        // asks for help.
        if (argument.size() >= 2 && argument.startsWith(QLatin1String("--")))
            inUploads = false;
        if (inUploads)
            line.uploadPaths.append(argument);
        else
            line.appArguments.append(argument);
    }
    return line;
}

InfoRequest infoRequest(const CommandLine &line)
{
    for (const QString &a : line.appArguments) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return InfoRequest::help;
        if (a == QLatin1String("--version"))
            return InfoRequest::version;
    }
    return InfoRequest::none;
}

QString programHelp()
{
    return QStringLiteral(
        "Usage: abrinak [--upload PATH...] [OPTIONS]\n"
        "\n"
        "Abrinak, the desktop client of your cloud drive: browse, upload, download, share\n"
        "and preview your files; the window stays in the tray when closed.\n"
        "One instance runs per user: a later start hands its files to it and brings its\n"
        "window forward.\n"
        "\n"
        "Options:\n"
        "  --upload PATH...          upload files and folders to the drive's root (every\n"
        "                            argument up to the next one that starts with \"--\");\n"
        "                            folders are recreated with what they hold\n"
        "  --config PATH             the configuration file (default: ABRINAK_CONFIG, else\n"
        "                            the built-in one)\n"
        "  --size WxH                the window's size at start\n"
        "  --screenshot PATH         save the window as a PNG file once it shows, then quit\n"
        "  --screenshot-after MS     wait MS milliseconds before that screenshot (default 1500)\n"
        "  --quit-after-first-frame  print the time of the first page's first frame, then quit\n"
        "  --check-installation      load every screen, the SQLite driver and the media\n"
        "                            decoders without showing a window, name each that\n"
        "                            fails to load, and exit (1 when one does)\n"
        "  -h, --help                show this help and exit\n"
        "  --version                 show the version and exit\n"
        "\n"
        "Environment:\n"
        "  ABRINAK_CONFIG            the configuration file when --config is not given\n"
        "\n"
        "Exit status: 0 when the program ends normally or a running instance took the\n"
        "files; 1 when start-up failed or the running instance did not take the files\n"
        "within a minute.\n"
        "\n"
        "The drive from a terminal: abrinak-cli(1).\n");
}

QString programVersion()
{
    // The macro must be a string literal, since the pieces are joined at compile time.
    return QStringLiteral("abrinak " ABRINAK_VERSION "\n");
}
