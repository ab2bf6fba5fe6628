#pragma once
#include <QStringList>

/// The program's command line split in the paths handed over for upload and the
/// arguments the app reads.
struct CommandLine
{
    QStringList uploadPaths;
    QStringList appArguments;
};

/// `arguments` are those after the program name. Every argument after "--upload"
/// is an upload path up to the next argument of two or more characters that starts
/// with "--"; several groups add up. An argument that is not valid text (a lone
/// surrogate) becomes empty.
CommandLine splitCommandLine(const QStringList &arguments);

/// What a start asks besides running: its help or its version, printed and done
/// before anything needs a display.
enum class InfoRequest { none, help, version };

/// "--help"/"-h" or "--version" among the app's arguments (never among upload
/// paths); the first one wins.
InfoRequest infoRequest(const CommandLine &line);

/// The text of `abrinak --help`; the manual page is made from it.
QString programHelp();
/// The text of `abrinak --version`: the program's name and version.
QString programVersion();
