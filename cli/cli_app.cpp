// Parses the command line, starts the app's core and runs one command.
#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "cli/cli_help.h"
#include "cli/cli_session.h"

#include "auth/auth_state.h"
#include "core/app_config.h"
#include "core/backend_error.h"
#include "core/local_storage.h"
#include "entries/file_entries_api.h"
#include "setup/app_setup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QCoroTimer>

// Looked up anew on each call and not stored, because runCli builds the session before setUpApp is
// given the registry.
AuthState *CliSession::auth() { return registry.get<AuthState>(); }
FileEntriesApi *CliSession::api() { return registry.get<FileEntriesApi>(); }

// The entry commands call this before they send a request. The CliError passes up through dispatch
// to runCli, which prints its message and exits with 1.
void CliSession::requireUser()
{
    if (!auth()->hasUser())
        throw CliError(CliExit::refused, QStringLiteral("Not signed in: run \"abrinak-cli login\" first."));
}

// Counts positional arguments, not options. A negative max means no upper limit: with min 1 and
// max -1, one argument or twenty pass and none fails.
void requireArgs(const CliArgs &args, qsizetype min, qsizetype max, const QString &command)
{
    const qsizetype n = args.positional.size();
    if (n < min || (max >= 0 && n > max))
        throw CliError(CliExit::usage,
                       QStringLiteral("Wrong number of arguments. Run \"abrinak-cli %1 --help\".").arg(command));
}

namespace {

/// The unfinished calls of the secret store and whether a write failed.
struct SecretCalls
{
    // Raised before a store call is awaited and lowered after its answer; runCli waits for it to
    // come back to zero.
    int pending = 0;
    // Sticky: a later write that succeeds does not clear an earlier failure.
    bool writeFailed = false;
};

/// Counts the store's unfinished calls, so the run ends only once the sign-in
/// record's token has reached (or left) the keychain.
class TrackedSecretStore : public SecretStore
{
public:
    // The counter is shared with runCli, which still reads it after the store itself has been
    // moved into the set-up options.
    TrackedSecretStore(std::unique_ptr<SecretStore> inner, std::shared_ptr<SecretCalls> pending)
        : _inner(std::move(inner))
        , _pending(std::move(pending))
    {
    }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The copy lives in the coroutine's own frame, so lowering the count after the wait does
        // not go through this object.
        auto pending = _pending;
        ++pending->pending;
        auto value = co_await _inner->read(std::move(key));
        --pending->pending;
        co_return value;
    }
    QCoro::Task<bool> write(QString key, QString secret) override
    {
        auto pending = _pending;
        ++pending->pending;
        const bool done = co_await _inner->write(std::move(key), std::move(secret));
        // Kept for runCli, which turns an otherwise successful run into a failure when a token
        // could not be stored.
        pending->writeFailed = pending->writeFailed || !done;
        --pending->pending;
        co_return done;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        auto pending = _pending;
        ++pending->pending;
        // A failed removal goes back to the caller alone; unlike a failed write it leaves the exit
        // code as it is.
        const bool done = co_await _inner->remove(std::move(key));
        --pending->pending;
        co_return done;
    }

private:
    std::unique_ptr<SecretStore> _inner;
    std::shared_ptr<SecretCalls> _pending;
};

// Options of the command itself land in args, while help, json and config are taken out by the
// parser and work with every command.
struct Parsed
{
    QString command;
    CliArgs args;
    QString configPath;
    bool json = false;
    bool help = false;
};

// Goes through the arguments once, left to right. The first positional one is the command, and its
// spec decides which further options are known, so a command's own options must follow its name:
// "ls --trash" is accepted where "--trash ls" is an unknown option. --json, --config and --help
// may stand on either side.
Parsed parse(const QStringList &arguments)
{
    Parsed p;
    const CliCommandSpec *spec = nullptr;
    bool onlyPositional = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // A lone "-" counts as positional, and so does everything after "--", which lets a name
        // such as "-old" be passed.
        if (onlyPositional || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            if (p.command.isEmpty()) {
                p.command = a;
                spec = cliCommand(a);
                // "help" passes without a spec, because runCli answers it before a spec is needed.
                if (!spec && a != QLatin1String("help"))
                    throw CliError(CliExit::usage,
                                   QStringLiteral("Unknown command \"%1\". Run \"abrinak-cli --help\".").arg(a));
            } else {
                p.args.positional.append(a);
            }
            continue;
        }
        if (a == QLatin1String("--")) {
            onlyPositional = true;
            continue;
        }
        // One dash or two mean the same, so -json works like --json.
        QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        std::optional<QString> inlineValue;
        // The first "=" splits, and later ones belong to the value: "--search=a=b" gives the name
        // search and the value a=b. "--search=" gives an empty value, which still counts as given.
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq > 0) {
            inlineValue = name.mid(eq + 1);
            name = name.left(eq);
        }
        // Moves i past the argument it takes, so call it once per option at most. The next
        // argument is taken as it stands, even if it begins with a dash.
        auto takeValue = [&]() -> QString {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= arguments.size())
                throw CliError(CliExit::usage, QStringLiteral("The option %1 needs a value.").arg(a));
            return arguments.at(++i);
        };
        if (name == QLatin1String("help") || name == QLatin1String("h")) {
            p.help = true;
        } else if (name == QLatin1String("json")) {
            p.json = true;
        } else if (name == QLatin1String("config")) {
            p.configPath = takeValue();
        } else {
            const CliOptionSpec *option = nullptr;
            if (spec)
                for (const CliOptionSpec &o : spec->options)
                    if (o.name == name)
                        option = &o;
            if (!option)
                throw CliError(CliExit::usage, QStringLiteral("Unknown option %1.%2")
                                                   .arg(a, spec ? QStringLiteral(" Run \"abrinak-cli %1 --help\".")
                                                                      .arg(spec->name)
                                                                : QString()));
            // Values of a repeated option are collected in the order given. For an option without
            // a value, the bare options[name] in the last branch creates the key, and that
            // presence is what has() is asked about.
            if (option->takesValue)
                p.args.options[name].append(takeValue());
            else if (inlineValue)
                throw CliError(CliExit::usage, QStringLiteral("The option --%1 takes no value.").arg(name));
            else
                p.args.options[name];
        }
    }
    return p;
}

/// The backend's message and the exit code that goes with it.
CliError fromBackend(const BackendError &e)
{
    // Tested before the status, so that a lost connection gets its own exit code, 3, and scripts
    // can tell it from a refusal.
    if (e.noInternet)
        return CliError(CliExit::noConnection, QStringLiteral("No connection to the backend: %1").arg(e.message));
    if (e.status == 401)
        return CliError(CliExit::refused,
                        QStringLiteral("%1\nThe sign-in is no longer valid: run \"abrinak-cli login\" again.")
                            .arg(e.message));
    // Field messages that are strings are added below the main one, except those that only repeat
    // it. The message "Invalid" with the field name: "Too long" prints "Invalid" and then "name:
    // Too long".
    QString text = e.message;
    // Field messages say what was wrong with the input.
    if (e.errors.is_object())
        for (auto it = e.errors.begin(); it != e.errors.end(); ++it)
            if (it.value().is_string() && toQt(it.value().get<std::string>()) != e.message)
                text += QStringLiteral("\n%1: %2").arg(toQt(it.key()), toQt(it.value().get<std::string>()));
    return CliError(CliExit::refused, text);
}

// A name without a branch here would finish silently with exit code 0, so a new command needs a
// branch as well as the spec that cliCommand finds. mv and cp share one function, as do star and
// unstar, told apart by the flag.
QCoro::Task<> dispatch(CliSession &s, const QString &command, CliArgs args)
{
    if (command == QLatin1String("login"))
        co_await cmdLogin(s, std::move(args));
    else if (command == QLatin1String("logout"))
        co_await cmdLogout(s, std::move(args));
    else if (command == QLatin1String("whoami"))
        co_await cmdWhoami(s, std::move(args));
    else if (command == QLatin1String("ls"))
        co_await cmdLs(s, std::move(args));
    else if (command == QLatin1String("get"))
        co_await cmdGet(s, std::move(args));
    else if (command == QLatin1String("put"))
        co_await cmdPut(s, std::move(args));
    else if (command == QLatin1String("mkdir"))
        co_await cmdMkdir(s, std::move(args));
    else if (command == QLatin1String("mv"))
        co_await cmdMvCp(s, std::move(args), false);
    else if (command == QLatin1String("cp"))
        co_await cmdMvCp(s, std::move(args), true);
    else if (command == QLatin1String("rm"))
        co_await cmdRm(s, std::move(args));
    else if (command == QLatin1String("restore"))
        co_await cmdRestore(s, std::move(args));
    else if (command == QLatin1String("star"))
        co_await cmdStar(s, std::move(args), true);
    else if (command == QLatin1String("unstar"))
        co_await cmdStar(s, std::move(args), false);
    else if (command == QLatin1String("usage"))
        co_await cmdUsage(s, std::move(args));
    else if (command == QLatin1String("share"))
        co_await cmdShare(s, std::move(args));
    else if (command == QLatin1String("link"))
        co_await cmdLink(s, std::move(args));
    else if (command == QLatin1String("mount"))
        co_await cmdMount(s, std::move(args));
}

} // namespace

// Parsing errors and help are answered first, without the app's set-up, so they need neither a
// configuration nor a sign-in. After that, set-up and command run in one try block that turns
// exceptions into a message and an exit code, and the wait for the keychain follows on success and
// failure alike.
QCoro::Task<int> runCli(CliEnvironment env)
{
    Parsed p;
    try {
        p = parse(env.arguments);
    } catch (const CliError &e) {
        // There is no session yet at this point, so the message goes straight to the error stream.
        CliSession::write(env.errors, e.message + QLatin1Char('\n'));
        co_return e.code;
    }
    // "help ls" prints the help of ls, and "help" with an unknown name falls back to the overview.
    // Without a command the overview is printed too, but the exit code is 2 unless --help was
    // given.
    if (p.command == QLatin1String("help") || p.command.isEmpty()) {
        const CliCommandSpec *spec = p.args.positional.isEmpty() ? nullptr : cliCommand(p.args.positional.first());
        CliSession::write(env.output, spec ? cliCommandHelp(*spec) : cliOverviewHelp());
        co_return p.command.isEmpty() && !p.help ? CliExit::usage : CliExit::ok;
    }
    // Not null from here on: parse refuses unknown names, and "help" has been answered above.
    const CliCommandSpec *spec = cliCommand(p.command);
    if (p.help) {
        CliSession::write(env.output, cliCommandHelp(*spec));
        co_return CliExit::ok;
    }

    CliSession session(env, p.json);
    auto pending = std::make_shared<SecretCalls>();
    int code = CliExit::ok;
    try {
        // Checked ahead of the set-up, so a wrong number of arguments is reported without starting
        // the app's core.
        requireArgs(p.args, spec->minArgs, spec->maxArgs, spec->name);
        AppSetupOptions options;
        QStringList configArgs;
        if (!p.configPath.isEmpty())
            configArgs = {QStringLiteral("--config"), p.configPath};
        options.configPath = AppConfig::configPath(configArgs);
        // A path that starts with ":" names a Qt resource inside the program, so it is not looked
        // for as a file.
        if (!options.configPath.startsWith(QLatin1Char(':')) && !QFileInfo(options.configPath).isFile())
            throw CliError(CliExit::usage, QStringLiteral("No configuration file at %1.").arg(options.configPath));
        std::unique_ptr<SecretStore> secrets;
        if (env.makeSecrets) {
            secrets = env.makeSecrets();
        } else {
            auto keychain = std::make_unique<KeychainSecretStore>(QStringLiteral("Abrinak"));
            // With a stored sign-in the keychain is asked for the token first thing: its
            // answer takes longer than the rest of the set-up, which runs meanwhile.
            if (QFileInfo::exists(LocalStorage::permanentFolder() + QLatin1Char('/')
                                  + QLatin1String(AuthState::recordKey)))
                keychain->prefetch(QString::fromLatin1(AuthState::tokenKey));
            secrets = std::move(keychain);
        }
        // Wrapped last, so the calls that the set-up and the commands make are counted for either
        // kind of store; the prefetch above goes to the keychain directly and is not.
        options.secrets = std::make_unique<TrackedSecretStore>(std::move(secrets), pending);
        options.desktopNotifications = false;
        options.pushMessaging = false;
        options.remoteConfig = false;
        options.colorScheme = false;
        // Must finish before dispatch, since the commands reach the sign-in state and the entries
        // API through the registry handed over here.
        co_await setUpApp(session.registry, std::move(options));
        co_await dispatch(session, p.command, std::move(p.args));
    } catch (const CliError &e) {
        session.err(e.message);
        code = e.code;
    } catch (const BackendError &e) {
        const CliError c = fromBackend(e);
        session.err(c.message);
        code = c.code;
    } catch (const std::exception &e) {
        session.err(QString::fromUtf8(e.what()));
        code = CliExit::refused;
    }
    // Writes to the keychain finish before the process ends.
    for (int i = 0; pending->pending > 0 && i < 1500; ++i)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    // The wait above is bounded: 1500 rounds of 10 ms, about 15 seconds, after which the run ends
    // even if a call is still open. A failed write changes the exit code of a successful run only,
    // so an earlier error keeps its own.
    if (code == CliExit::ok && pending->writeFailed) {
        // Without the keychain the sign-in would last for this command only.
        session.err(QStringLiteral("The keychain cannot be reached: the sign-in is not kept. "
                                   "Unlock the keychain (Secret Service) and run \"abrinak-cli login\" again."));
        code = CliExit::refused;
    }
    co_return code;
}
