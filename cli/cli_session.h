#pragma once
// What every command gets: its parsed arguments, the streams, the app's shared
// objects, and the error that ends a run with an exit code.
#include "cli/cli.h"
#include "core/json.h"
#include "core/registry.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <stdexcept>

class AuthState;
class FileEntriesApi;

/// Ends the command with `code` and `message` on standard error.
struct CliError : std::runtime_error
{
    CliError(int code, const QString &message)
        : std::runtime_error(message.toStdString())
        , code(code)
        , message(message)
    {
    }
    int code;
    QString message;
};

/// A command's arguments: positional ones in order, options by name (without "--").
struct CliArgs
{
    QStringList positional;
    QHash<QString, QStringList> options;

    [[nodiscard]] bool has(const QString &name) const { return options.contains(name); }
    [[nodiscard]] QString value(const QString &name) const
    {
        const QStringList v = options.value(name);
        return v.isEmpty() ? QString() : v.constLast();
    }
};

class CliSession
{
public:
    CliSession(CliEnvironment &env, bool json)
        : env(env)
        , json(json)
    {
    }

    CliEnvironment &env;
    const bool json;
    Registry registry;

    void out(const QString &line) { write(env.output, line + QLatin1Char('\n')); }
    void err(const QString &line) { write(env.errors, line + QLatin1Char('\n')); }
    /// One record per line; control characters escaped, since a terminal may read the output.
    void outJson(const Json &record) { write(env.output, QString::fromUtf8(dumpJsonEscapingControls(record)) + QLatin1Char('\n')); }
    static void write(QIODevice *device, const QString &text)
    {
        if (device)
            device->write(text.toUtf8());
    }

    AuthState *auth();
    FileEntriesApi *api();
    /// Throws the "not signed in" error when no one is.
    void requireUser();
};

/// Fails with a usage error unless the count of positional arguments is in range.
void requireArgs(const CliArgs &args, qsizetype min, qsizetype max, const QString &command);
