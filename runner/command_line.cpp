/*
 * Sorts arguments with a single flag that "--upload" sets and any other argument starting with
 * "--" clears. For "a --upload x -y --v z", the uploads are x and -y, and the app gets a, --v and
 * z.
 */
#include "command_line.h"

/// The argument as it survives a round trip through UTF-8, or empty when it cannot.
static QString validText(const QString &argument)
{
    // A high surrogate with its low partner is one character and is stepped over as a pair; any
    // other surrogate has no UTF-8 form.
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument.at(i);
        if (c.isHighSurrogate() && i + 1 < argument.size() && argument.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return {};
    }
    return argument;
}

CommandLine splitCommandLine(const QStringList &arguments)
{
    CommandLine line;
    bool inUploads = false;
    for (const QString &raw : arguments) {
        const QString argument = validText(raw);
        if (argument == QLatin1String("--upload")) {
            inUploads = true;
            continue;
        }
        if (argument.size() >= 2 && argument.startsWith(QLatin1String("--")))
            inUploads = false;
        if (inUploads)
            line.uploadPaths.append(argument);
        else
            line.appArguments.append(argument);
    }
    return line;
}
