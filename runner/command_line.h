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
