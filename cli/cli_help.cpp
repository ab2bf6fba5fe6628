/*
 * Builds the help texts of abrinak-cli from one static table, which also gives callers a command's
 * options and argument limits. Both help functions read that table, so a command added there
 * appears in the overview and gets its own help page without further code. The overview shows the
 * first line of a summary, a command's page the whole of it, and both add the shared options.
 * Nothing here parses a command line or prints: the functions hand back strings, the list or a
 * pointer into it.
 */
#include "cli/cli_help.h"

#include <QStringList>

// Shared by the overview and a command's own page, so the table does not repeat these options. The
// descriptions start in the column cliCommandHelp() uses, 15 characters after the indent:
// "--config PATH" is 13 characters plus two spaces.
static const QString globalOptions = QStringLiteral(
    "Options for every command:\n"
    "  --config PATH  the configuration file (default: ABRINAK_CONFIG, else the built-in one)\n"
    "  --json         print the backend's records as JSON lines\n"
    "  --help         show the help of the command\n");

// The list is built on the first call, once even when several threads call together, and kept
// until the program ends. It is const, so pointers into it from cliCommand() stay valid.
const QList<CliCommandSpec> &cliCommands()
{
    using O = CliOptionSpec;
    // The fields go by position: name, usage, summary, options, least and greatest number of
    // arguments. "mv" has 2 and -1: at least one entry and DEST, with no upper limit. The first
    // line of a summary must make sense alone, since the overview drops what follows the line
    // break.
    static const QList<CliCommandSpec> commands = {
        {QStringLiteral("login"), QStringLiteral("login EMAIL|MOBILE [--code]"),
         QStringLiteral("Sign in with the password, or with --code with the one-time code sent to the mobile number.\n"
                        "The password or code is read from the terminal without echo, or from standard input\n"
                        "when it is not a terminal. The app and the command line share the sign-in."),
         {O{QStringLiteral("code"), false, QStringLiteral("sign in with a one-time code sent to MOBILE")}}, 1, 1},
        {QStringLiteral("logout"), QStringLiteral("logout"), QStringLiteral("Sign out (the app too)."), {}, 0, 0},
        {QStringLiteral("whoami"), QStringLiteral("whoami"), QStringLiteral("Show the signed-in account."), {}, 0, 0},
        {QStringLiteral("ls"), QStringLiteral("ls [PATH|ID] [filters]"),
         QStringLiteral("List a folder (the drive's root by default), folders first."),
         {O{QStringLiteral("recent"), false, QStringLiteral("recently changed files")},
          O{QStringLiteral("shared"), false, QStringLiteral("entries others shared with you")},
          O{QStringLiteral("starred"), false, QStringLiteral("starred entries")},
          O{QStringLiteral("trash"), false, QStringLiteral("entries in the trash")},
          O{QStringLiteral("offline"), false, QStringLiteral("entries the app keeps offline")},
          O{QStringLiteral("search"), true, QStringLiteral("entries whose name contains TEXT")},
          O{QStringLiteral("type"), true, QStringLiteral("entries of TYPE (folder, image, video, audio, pdf, text, ...)")}},
         0, 1},
        {QStringLiteral("get"), QStringLiteral("get PATH|ID... [-o DEST]"),
         QStringLiteral("Download files and whole folders into DEST (default: the current folder).\n"
                        "An interrupted download leaves NAME.partial; running get again resumes it."),
         {O{QStringLiteral("o"), true, QStringLiteral("the local folder (or, for one file, the file name)")}}, 1, -1},
        {QStringLiteral("put"), QStringLiteral("put FILE|FOLDER... [--to PATH|ID]"),
         QStringLiteral("Upload files and folders (folders are recreated) into the drive's root or --to."),
         {O{QStringLiteral("to"), true, QStringLiteral("the drive folder that receives them")}}, 1, -1},
        {QStringLiteral("mkdir"), QStringLiteral("mkdir PATH"),
         QStringLiteral("Create a folder (its parent must exist)."), {}, 1, 1},
        {QStringLiteral("mv"), QStringLiteral("mv PATH|ID... DEST"),
         QStringLiteral("Move entries into the folder DEST (\"/\" is the root)."), {}, 2, -1},
        {QStringLiteral("cp"), QStringLiteral("cp PATH|ID... DEST"),
         QStringLiteral("Copy entries into the folder DEST (\"/\" is the root)."), {}, 2, -1},
        {QStringLiteral("rm"), QStringLiteral("rm PATH|ID... [--forever]"),
         QStringLiteral("Move entries to the trash, or with --forever delete them for good."),
         {O{QStringLiteral("forever"), false, QStringLiteral("delete for good (entries in the trash too)")}}, 1, -1},
        {QStringLiteral("restore"), QStringLiteral("restore NAME|ID..."),
         QStringLiteral("Restore entries from the trash (names are looked up in the trash)."), {}, 1, -1},
        {QStringLiteral("star"), QStringLiteral("star PATH|ID..."), QStringLiteral("Star entries."), {}, 1, -1},
        {QStringLiteral("unstar"), QStringLiteral("unstar PATH|ID..."), QStringLiteral("Remove the star of entries."),
         {}, 1, -1},
        {QStringLiteral("usage"), QStringLiteral("usage"), QStringLiteral("Show the space used and available."), {}, 0,
         0},
        {QStringLiteral("share"), QStringLiteral("share PATH|ID EMAIL... --level view|edit|download"),
         QStringLiteral("Share an entry with people."),
         {O{QStringLiteral("level"), true, QStringLiteral("what they may do: view, edit or download")}}, 2, -1},
        {QStringLiteral("link"), QStringLiteral("link PATH|ID [--expires DATE] [--password]"),
         QStringLiteral("Create or update the entry's shareable link and print its address."),
         {O{QStringLiteral("expires"), true, QStringLiteral("the link stops working after DATE (YYYY-MM-DD)")},
          O{QStringLiteral("password"), false,
            QStringLiteral("protect the link with a password (read like the sign-in password)")}},
         1, 1},
        {QStringLiteral("mount"), QStringLiteral("mount [DIR] [--cache-size MIB] [--refresh-after SECONDS]"),
         QStringLiteral("Show the drive as the folder DIR (default: ~/Abrinak) until Ctrl+C or \"fusermount3 -u DIR\".\n"
                        "Files are fetched when read and kept in a cache; files written there are uploaded\n"
                        "when closed. A mount left by a killed process is taken away first."),
         {O{QStringLiteral("cache-size"), true, QStringLiteral("the cache of file contents in MiB (default 2048)")},
          O{QStringLiteral("refresh-after"), true,
            QStringLiteral("a folder's listing is fetched again after SECONDS (default 30)")}},
         0, 1},
    };
    return commands;
}

// Compares names one after the other and with exact case: "ls" is found, "LS" gives null. The
// caller must check for null, and must not delete the result, which belongs to the static list.
const CliCommandSpec *cliCommand(const QString &name)
{
    for (const CliCommandSpec &c : cliCommands())
        if (c.name == name)
            return &c;
    return nullptr;
}

QString cliOverviewHelp()
{
    QString text = QStringLiteral("Usage: abrinak-cli COMMAND [ARGUMENTS] [OPTIONS]\n\n"
                                  "The drive from a terminal, signed in together with the app.\n"
                                  "Paths are drive paths with \"/\" between folder names; a number is an entry id\n"
                                  "(write \"/2024\" for an entry named 2024).\n\nCommands:\n");
    // Names are padded to 9 characters, so "ls" gets 7 spaces and "restore" 2. A name of 9 or more
    // characters is not cut and would run straight into its summary, so the width has to grow with
    // it.
    for (const CliCommandSpec &c : cliCommands())
        text += QStringLiteral("  %1%2\n").arg(c.name.leftJustified(9), c.summary.section(QLatin1Char('\n'), 0, 0));
    text += QLatin1Char('\n') + globalOptions
        + QStringLiteral("\nExit codes: 0 done, 1 refused by the backend, 2 usage error, 3 no connection.\n"
                         "Run \"abrinak-cli COMMAND --help\" for the help of a command.\n");
    return text;
}

QString cliCommandHelp(const CliCommandSpec &spec)
{
    // Filling both places with one arg() call means that a "%1" inside a usage or summary text
    // would be printed as it stands.
    QString text = QStringLiteral("Usage: abrinak-cli %1\n\n%2\n").arg(spec.usage, spec.summary);
    // Commands without options of their own, such as logout, get no empty "Options:" heading.
    if (!spec.options.isEmpty()) {
        text += QStringLiteral("\nOptions:\n");
        for (const CliOptionSpec &o : spec.options) {
            const QString dash = o.name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
            // The finished label is padded to 15 characters: "--search TEXT" has 13 and gets two
            // spaces, while "--cache-size MIB" has 16 and pushes its description to the right.
            QString left = dash + o.name;
            // The word for the value goes by the option's name, whatever the command. A new option
            // that takes a value and has no case here is shown with PATH, as "o" and "to" are.
            if (o.takesValue)
                left += o.name == QLatin1String("search") ? QStringLiteral(" TEXT")
                    : o.name == QLatin1String("type")     ? QStringLiteral(" TYPE")
                    : o.name == QLatin1String("expires")  ? QStringLiteral(" DATE")
                    : o.name == QLatin1String("level")    ? QStringLiteral(" LEVEL")
                    : o.name == QLatin1String("cache-size") ? QStringLiteral(" MIB")
                    : o.name == QLatin1String("refresh-after") ? QStringLiteral(" SECONDS")
                                                          : QStringLiteral(" PATH");
            // A long option keeps two spaces before its text.
            text += QStringLiteral("  %1%2\n").arg(left.size() < 15 ? left.leftJustified(15) : left + QStringLiteral("  "),
                                                   o.help);
        }
    }
    return text + QLatin1Char('\n') + globalOptions;
}
