#pragma once
// The command-line front end: runs one command on the app's own start-up
// (setUpApp) with the app's configuration, sign-in record and keychain entry.
#include "auth/secret_store.h"

#include <QCoroTask>
#include <QIODevice>
#include <QStringList>
#include <functional>
#include <memory>

/// Exit codes of the command line.
namespace CliExit {
constexpr int ok = 0;
constexpr int refused = 1;   ///< the backend refused, or a local failure
constexpr int usage = 2;     ///< wrong command, option or argument
constexpr int noConnection = 3;
} // namespace CliExit

/// Where a run reads and writes; main() gives the process's streams, tests buffers.
struct CliEnvironment
{
    /// The arguments after the program name.
    QStringList arguments;
    QIODevice *input = nullptr;
    QIODevice *output = nullptr;
    QIODevice *errors = nullptr;
    bool inputIsTerminal = false;
    bool outputIsTerminal = false;
    /// Reads a secret from the terminal without echo (used only when the input is one).
    std::function<QString(const QString &prompt)> readHidden;
    /// The sign-in token's store; the app's keychain entry when none is given.
    std::function<std::unique_ptr<SecretStore>()> makeSecrets;
};

/// Runs the command and gives its exit code; never throws.
QCoro::Task<int> runCli(CliEnvironment env);
