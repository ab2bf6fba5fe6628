// Writes the manual pages of abrinak and abrinak-cli and the shell completions of
// abrinak-cli from the programs' own help, at build time, so neither can drift
// from what the programs print.
//   make_docs OUTPUT_FOLDER
#include "cli/cli_help.h"
#include "command_line.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

// ---- manual pages --------------------------------------------------------------

/// Text as roff reads it literally: backslashes and hyphens escaped, no line taken
/// for a request.
QString roff(QString text)
{
    // Backslashes go first. The other way round, "a-b" would become "a\-b" and then "a\e-b", which
    // prints a backslash.
    text.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    text.replace(QLatin1Char('-'), QLatin1String("\\-"));
    // A dot or an apostrophe opens a request only at the start of a line; "\&" prints nothing and
    // moves it off that place. Only the start of the whole text is checked, so callers have to
    // pass a single line.
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QLatin1String("\\&"));
    return text;
}

struct HelpItem
{
    // Kept as the help prints it, for example "-o FILE"; globalOptions() splits it at the spaces.
    QString term; ///< an option or a variable with its argument
    QString text; ///< what it does (continuation lines joined)
};

/// The "  TERM   text" lines of a help section; a line indented deeper carries on
/// the previous item's text.
QList<HelpItem> helpItems(const QStringList &lines)
{
    // The term ends at the first run of two or more spaces: "  -o FILE   where to" gives "-o FILE"
    // and "where to". Single spaces stay inside the term, and a term with nothing after it gets an
    // empty text.
    static const QRegularExpression item(QStringLiteral("^  (\\S.*?)(?:\\s{2,}(\\S.*))?$"));
    QList<HelpItem> out;
    for (const QString &line : lines) {
        // Three spaces mark a continuation. With no item yet there is nothing to extend; such a
        // line then fails the pattern, which wants exactly two spaces, and is dropped.
        if (line.startsWith(QLatin1String("   ")) && !out.isEmpty()) {
            out.last().text += QLatin1Char(' ') + line.trimmed();
            continue;
        }
        const QRegularExpressionMatch m = item.match(line);
        if (m.hasMatch())
            out.append({m.captured(1).trimmed(), m.captured(2).trimmed()});
    }
    return out;
}

/// A help text cut into its paragraphs and its "Heading:" sections.
struct HelpText
{
    QString usage;                                ///< after "Usage: "
    QStringList paragraphs;                       ///< the plain text, in order
    // A list rather than a map, so the sections keep the order of the help and that order carries
    // over to the page.
    QList<std::pair<QString, QStringList>> sections; ///< heading and its lines
};

// Reads the help line by line, with `section` as the only state: null means plain text, otherwise
// lines belong to that section. A blank line ends both a paragraph and a section. The man pages
// and globalOptions() all build on this, so the layout of the help text is their input format.
HelpText parseHelp(const QString &help)
{
    HelpText out;
    QStringList paragraph;
    // Points into `out.sections`, whose elements may move when it grows; it is therefore set again
    // right after each append.
    std::pair<QString, QStringList> *section = nullptr;
    // Does nothing when no lines were gathered, so several blank lines in a row make no empty
    // paragraphs.
    const auto endParagraph = [&] {
        if (!paragraph.isEmpty())
            out.paragraphs.append(paragraph.join(QLatin1Char(' ')));
        paragraph.clear();
    };
    for (const QString &line : help.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Usage: "))) {
            // 7 is the length of "Usage: ".
            out.usage = line.mid(7);
        } else if (line.isEmpty()) {
            endParagraph();
            section = nullptr;
        } else if (!line.startsWith(QLatin1Char(' ')) && line.endsWith(QLatin1Char(':'))) {
            // A heading may follow text without a blank line between them, so the open paragraph
            // is closed here.
            endParagraph();
            out.sections.append({line.chopped(1), {}});
            section = &out.sections.last();
        } else if (section) {
            // Lines are kept with their indentation, because helpItems() tells items from
            // continuations by it.
            section->second.append(line);
        } else {
            // "Exit codes: ..." and "Run ..." lines begin paragraphs of their own.
            static const QRegularExpression lead(QStringLiteral("^(?:[A-Z][a-z ]+: |Run )"));
            // pageStart() finds the exit status by the start of a paragraph, so such a line must
            // not be joined to the text before it.
            if (lead.match(line).hasMatch())
                endParagraph();
            paragraph.append(line.trimmed());
        }
    }
    // The help may end without a blank line; the last paragraph would be lost otherwise.
    endParagraph();
    return out;
}

// ".TP" takes the next line as the tag and sets what follows indented beneath it. Both values go
// into a single arg() call, which fills the places in one pass, so a "%1" within a help text is
// left as it is.
QString items(const QList<HelpItem> &list)
{
    QString out;
    for (const HelpItem &i : list)
        out += QStringLiteral(".TP\n.B %1\n%2\n").arg(roff(i.term), roff(i.text));
    return out;
}

QString header(const QString &name, const QString &what)
{
    return QStringLiteral(".TH %1 1 \"\" \"%2 %3\" \"User Commands\"\n.SH NAME\n%2 \\- %4\n")
        .arg(name.toUpper(), name, QStringLiteral(ABRINAK_VERSION), roff(what));
}

// Cuts the program's name off by its length without comparing, so `usage` has to begin with
// `program`. A usage of "abrinak [FILE]" would leave "[FILE]".
QString synopsis(const QString &program, const QString &usage)
{
    QString rest = usage.mid(program.size()).trimmed();
    return QStringLiteral(".SH SYNOPSIS\n.B %1\n%2\n").arg(roff(program), roff(rest));
}

/// A page's title, synopsis and description. The help's paragraph that starts with
/// \a exitLead is kept for the exit status section; those \a pointer accepts point
/// elsewhere, which the SEE ALSO section does already.
QString pageStart(const QString &name, const QString &what, const HelpText &help, QLatin1String exitLead,
                  bool (*pointer)(const QString &), QString *exitStatus)
{
    // Each paragraph is followed by ".PP", so text a caller appends next starts a paragraph of its
    // own.
    QString page = header(name, what) + synopsis(name, help.usage) + QStringLiteral(".SH DESCRIPTION\n");
    for (const QString &p : help.paragraphs) {
        // `exitStatus` is left alone when no paragraph has the lead, so callers start with an
        // empty string and leave the section out if it stays empty.
        if (p.startsWith(exitLead))
            *exitStatus = p.mid(exitLead.size());
        else if (!pointer(p))
            page += roff(p) + QStringLiteral("\n.PP\n");
    }
    return page;
}

// Every section of the program's help becomes a section of the page under its own heading in
// capitals, so a new one appears without a change here.
QString programPage()
{
    const HelpText help = parseHelp(programHelp());
    QString exitStatus;
    // A paragraph with "(1)" in it refers to another manual page and is dropped by the filter.
    QString page = pageStart(QStringLiteral("abrinak"), QStringLiteral("desktop client of the Abrinak cloud drive"),
                             help, QLatin1String("Exit status: "),
                             [](const QString &p) { return p.contains(QLatin1String("(1)")); }, &exitStatus);
    // Added without roff(), as are the other fixed texts, so what is written here must already be
    // valid roff.
    page += QStringLiteral("Files chosen in a file manager's \"Upload to Abrinak\" are handed over the same way.\n");
    for (const auto &[heading, lines] : help.sections)
        page += QStringLiteral(".SH %1\n").arg(heading.toUpper()) + items(helpItems(lines));
    if (!exitStatus.isEmpty())
        page += QStringLiteral(".SH EXIT STATUS\n") + roff(exitStatus) + QLatin1Char('\n');
    page += QStringLiteral(".SH SEE ALSO\n.BR abrinak\\-cli (1)\n");
    return page;
}

// Differs from programPage() in taking the commands from their specs: each one's own help is
// parsed for its usage and options, and the overview supplies the text around them.
QString cliPage()
{
    const HelpText overview = parseHelp(cliOverviewHelp());
    QString exitStatus;
    QString page = pageStart(QStringLiteral("abrinak-cli"), QStringLiteral("the Abrinak cloud drive from a terminal"),
                             overview, QLatin1String("Exit codes: "),
                             [](const QString &p) { return p.startsWith(QLatin1String("Run ")); }, &exitStatus);
    page += QStringLiteral("It shares the configuration, the sign-in and the keychain entry with "
                           "abrinak(1).\n");
    page += QStringLiteral(".SH COMMANDS\n");
    for (const CliCommandSpec &c : cliCommands()) {
        const HelpText help = parseHelp(cliCommandHelp(c));
        page += QStringLiteral(".TP\n.B %1\n").arg(roff(help.usage.mid(QStringLiteral("abrinak-cli ").size())));
        // The summary may have several lines. They are joined first because roff() guards only the
        // first; a later line starting with a dot would be taken as a request.
        page += roff(c.summary.split(QLatin1Char('\n')).join(QLatin1Char(' '))) + QLatin1Char('\n');
        for (const auto &[heading, lines] : help.sections) {
            if (heading != QLatin1String("Options"))
                continue;
            // ".RS" and ".RE" set the options in under their command. They have to stay paired, or
            // the commands after it would move further in.
            page += QStringLiteral(".RS\n") + items(helpItems(lines)) + QStringLiteral(".RE\n");
        }
    }
    // The overview's list of commands is skipped since the loop above has written a fuller one.
    // The heading of any other section is replaced by OPTIONS.
    for (const auto &[heading, lines] : overview.sections) {
        if (heading == QLatin1String("Commands"))
            continue;
        page += QStringLiteral(".SH OPTIONS\n") + items(helpItems(lines));
    }
    page += QStringLiteral(".SH ENVIRONMENT\n.TP\n.B ABRINAK_CONFIG\n%1\n")
                .arg(roff(QStringLiteral("the configuration file when --config is not given")));
    if (!exitStatus.isEmpty())
        page += QStringLiteral(".SH EXIT STATUS\n") + roff(exitStatus) + QLatin1Char('\n');
    page += QStringLiteral(".SH SEE ALSO\n.BR abrinak (1)\n");
    return page;
}

// ---- completions ---------------------------------------------------------------

/// The options every command takes, from the overview's section.
QList<CliOptionSpec> globalOptions()
{
    QList<CliOptionSpec> out;
    for (const auto &[heading, lines] : parseHelp(cliOverviewHelp()).sections) {
        if (heading == QLatin1String("Commands"))
            continue;
        for (const HelpItem &i : helpItems(lines)) {
            // "--config FILE" becomes the name "config" with a value, because a second word
            // follows. mid(2) removes the two dashes, so terms in the overview have to start with
            // a long option.
            const QStringList words = i.term.split(QLatin1Char(' '));
            out.append({words.first().mid(2), words.size() > 1, i.text});
        }
    }
    return out;
}

// Specs hold names without dashes; one letter means a short option, so "o" gives "-o" and "config"
// gives "--config".
QString dashed(const CliOptionSpec &o)
{
    return (o.name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + o.name;
}

/// What the values of an option are: local files, local folders, a fixed list, or
/// anything (drive paths and texts cannot be completed here).
enum class Values { none, files, folders, words };

// Fills `words` only when it returns Values::words, and accepts null from a caller that needs just
// the kind. The three shells share this answer, so they offer the same values.
Values optionValues(const CliOptionSpec &o, QStringList *words = nullptr)
{
    if (!o.takesValue)
        return Values::none;
    // Chosen by name, since the help text does not tell. The -o of get may be a file or a folder,
    // and file completion offers both.
    if (o.name == QLatin1String("config") || o.name == QLatin1String("o"))
        return Values::files;
    // "what they may do: view, edit or download"
    static const QRegularExpression choice(QStringLiteral(":\\s*(\\w+(?:,\\s*\\w+)*\\s+or\\s+\\w+)$"));
    // The list has to end the help text and contain "or". From "what they may do: view, edit or
    // download" come the words view, edit and download. Rewording such a help text therefore
    // changes the completions.
    const QRegularExpressionMatch m = choice.match(o.help);
    if (m.hasMatch()) {
        if (words)
            *words = m.captured(1).split(QRegularExpression(QStringLiteral("\\s*,\\s*|\\s+or\\s+")));
        return Values::words;
    }
    // Also the answer for an option whose value cannot be completed; callers look at `takesValue`
    // to tell it from a plain flag.
    return Values::none;
}

/// What a command's own arguments are on this computer.
Values argumentValues(const CliCommandSpec &c)
{
    // Tied to the command names, so a renamed command has to be changed here as well.
    if (c.name == QLatin1String("put"))
        return Values::files;
    if (c.name == QLatin1String("mount"))
        return Values::folders;
    return Values::none;
}

QString firstLine(const QString &text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

// Builds the shell fragments first and puts them into one script at the end. `valued` has two uses
// there: skipping an option's value while looking for the command, and stopping completion after
// an option whose value is not known.
QString bashCompletion()
{
    QStringList names;
    QStringList valued;
    for (const CliCommandSpec &c : cliCommands())
        names.append(c.name);
    QStringList global;
    for (const CliOptionSpec &o : globalOptions()) {
        global.append(dashed(o));
        if (o.takesValue)
            valued.append(dashed(o));
    }
    QString cases;
    QString values;
    QString arguments;
    // The script looks at the previous word without regard to the command, so each option name
    // gets one arm, made from the first command that has it. Options of the same name are thus
    // completed alike everywhere.
    QSet<QString> seen;
    for (const CliCommandSpec &c : cliCommands()) {
        QStringList opts;
        for (const CliOptionSpec &o : c.options) {
            // Added before the test for repeats, so that every command still offers the option
            // itself.
            opts.append(dashed(o));
            if (!o.takesValue || seen.contains(dashed(o)))
                continue;
            seen.insert(dashed(o));
            valued.append(dashed(o));
            QStringList words;
            switch (optionValues(o, &words)) {
            case Values::files:
                values += QStringLiteral("        %1) _abrinak_cli_reply -f \"$cur\"; return ;;\n").arg(dashed(o));
                break;
            case Values::words:
                values += QStringLiteral("        %1) _abrinak_cli_reply -W \"%2\" \"$cur\"; return ;;\n")
                              .arg(dashed(o), words.join(QLatin1Char(' ')));
                break;
            default:
                break;
            }
        }
        // Without an arm `opts` stays empty in the script and only the global options are offered.
        if (!opts.isEmpty())
            cases += QStringLiteral("        %1) opts=\"%2\" ;;\n").arg(c.name, opts.join(QLatin1Char(' ')));
        if (argumentValues(c) == Values::files)
            arguments += QStringLiteral("        %1) _abrinak_cli_reply -f \"$cur\" ;;\n").arg(c.name);
        else if (argumentValues(c) == Values::folders)
            arguments += QStringLiteral("        %1) _abrinak_cli_reply -d \"$cur\" ;;\n").arg(c.name);
    }
    // Global options get no arm in the loop above, so the one with a file value is written here.
    values += QStringLiteral("        --config) _abrinak_cli_reply -f \"$cur\"; return ;;\n");
    // Has to come last: bash takes the first arm that matches, and this one names every option
    // with a value. It returns with no replies, so such a value is not completed as if it were an
    // argument.
    values += QStringLiteral("        %1) return ;;\n").arg(valued.join(QLatin1Char('|')));
    // The loop in the script finds the command as the first word that is neither an option nor an
    // option's value: in "abrinak-cli --config f ls" it skips "f" and finds "ls". mapfile stores
    // one reply per line, which keeps file names with spaces whole.
    return QStringLiteral(
               "# bash completion for abrinak-cli, made from its help\n"
               "\n"
               "_abrinak_cli_reply()\n"
               "{\n"
               "    local kind=$1\n"
               "    shift\n"
               "    if [[ $kind == -W ]]; then\n"
               "        mapfile -t COMPREPLY < <(compgen -W \"$1\" -- \"$2\")\n"
               "    else\n"
               "        compopt -o filenames 2>/dev/null\n"
               "        mapfile -t COMPREPLY < <(compgen \"$kind\" -- \"$1\")\n"
               "    fi\n"
               "}\n"
               "\n"
               "_abrinak_cli()\n"
               "{\n"
               "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "    local cmd=\"\" opts=\"\" i\n"
               "    COMPREPLY=()\n"
               "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
               "        case ${COMP_WORDS[i]} in\n"
               "        %1) ((i++)) ;;\n"
               "        -*) ;;\n"
               "        *) cmd=${COMP_WORDS[i]}; break ;;\n"
               "        esac\n"
               "    done\n"
               "    case $prev in\n"
               "%2"
               "    esac\n"
               "    if [[ -z $cmd ]]; then\n"
               "        _abrinak_cli_reply -W \"%3 %4\" \"$cur\"\n"
               "        return\n"
               "    fi\n"
               "    case $cmd in\n"
               "%5"
               "    esac\n"
               "    if [[ $cur == -* ]]; then\n"
               "        _abrinak_cli_reply -W \"$opts %4\" \"$cur\"\n"
               "        return\n"
               "    fi\n"
               "    case $cmd in\n"
               "%6"
               "    esac\n"
               "}\n"
               "complete -F _abrinak_cli abrinak-cli\n")
        .arg(valued.join(QLatin1Char('|')), values, names.join(QLatin1Char(' ')), global.join(QLatin1Char(' ')),
             cases, arguments);
}

/// A description inside a zsh option spec or a _describe item.
QString zshText(QString text)
{
    // Backslashes are doubled first, so those added below stay single. Brackets and colons
    // separate the parts of a spec. The apostrophe closes the shell's quotes, adds a literal one
    // and opens them again: "it's [x]" becomes "it'\''s \[x\]".
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    for (const char *c : {"[", "]", ":"})
        text.replace(QLatin1String(c), QLatin1Char('\\') + QLatin1String(c));
    text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return text;
}

// Returns a complete word in single quotes, ready for an array or an _arguments call; the opening
// quote is set here and the closing one on return.
QString zshOption(const CliOptionSpec &o)
{
    QString spec = QStringLiteral("'%1[%2]").arg(dashed(o), zshText(o.help));
    QStringList words;
    switch (optionValues(o, &words)) {
    case Values::files:
        spec += QStringLiteral(":file:_files");
        break;
    case Values::words:
        // The words need no escaping, since the pattern in optionValues() lets only word
        // characters through.
        spec += QStringLiteral(":value:(%1)").arg(words.join(QLatin1Char(' ')));
        break;
    default:
        // The empty value part tells zsh that the next word belongs to the option; without it that
        // word would count as an argument of the command.
        if (o.takesValue)
            spec += QStringLiteral(":value: ");
        break;
    }
    return spec + QLatin1Char('\'');
}

QString zshCompletion()
{
    QString commands;
    for (const CliCommandSpec &c : cliCommands())
        commands += QStringLiteral("    '%1:%2'\n").arg(c.name, zshText(firstLine(c.summary)));
    QString global;
    for (const CliOptionSpec &o : globalOptions())
        global += QStringLiteral("    ") + zshOption(o) + QLatin1Char('\n');
    QString cases;
    for (const CliCommandSpec &c : cliCommands()) {
        // Repeats the global options for each command, so they are completed after the command's
        // name as well as before it.
        QStringList specs{QStringLiteral("$global")};
        for (const CliOptionSpec &o : c.options)
            specs.append(zshOption(o));
        // put takes files at every position and mount a folder at the first only. Other commands
        // that accept arguments show the hint "drive path" without suggestions, and those with
        // maxArgs 0 get nothing.
        if (argumentValues(c) == Values::files)
            specs.append(QStringLiteral("'*:file:_files'"));
        else if (argumentValues(c) == Values::folders)
            specs.append(QStringLiteral("'1:folder:_files -/'"));
        else if (c.maxArgs != 0)
            specs.append(QStringLiteral("'*:drive path: '"));
        cases += QStringLiteral("      %1) _arguments %2 ;;\n").arg(c.name, specs.join(QLatin1Char(' ')));
    }
    // The first _arguments call only decides whether the command or its arguments are being
    // completed and leaves that in `state`; the second stage picks the command's arm by
    // `$line[1]`. The last line calls the function because zsh loads the file at the first
    // completion, which would otherwise only define it.
    return QStringLiteral("#compdef abrinak-cli\n"
                          "# zsh completion for abrinak-cli, made from its help\n"
                          "\n"
                          "_abrinak_cli() {\n"
                          "  local -a commands global\n"
                          "  local curcontext=$curcontext state line\n"
                          "  commands=(\n%1  )\n"
                          "  global=(\n%2  )\n"
                          "  _arguments -C $global '1:command:->command' '*::argument:->argument'\n"
                          "  case $state in\n"
                          "    command) _describe -t commands 'abrinak-cli command' commands ;;\n"
                          "    argument)\n"
                          "      case $line[1] in\n"
                          "%3"
                          "      esac\n"
                          "      ;;\n"
                          "  esac\n"
                          "}\n"
                          "\n"
                          "_abrinak_cli \"$@\"\n")
        .arg(commands, global, cases);
}

QString fishText(QString text)
{
    // Within single quotes fish knows just two escapes, for the backslash and the apostrophe.
    // Unlike zshText(), this adds the surrounding quotes too.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// `condition` must come already quoted for the shell; an empty one offers the option everywhere.
QString fishOption(const QString &condition, const CliOptionSpec &o)
{
    QString line = QStringLiteral("complete -c abrinak-cli");
    if (!condition.isEmpty())
        line += QStringLiteral(" -n ") + condition;
    line += (o.name.size() == 1 ? QStringLiteral(" -s ") : QStringLiteral(" -l ")) + o.name;
    QStringList words;
    switch (optionValues(o, &words)) {
    case Values::files:
        // "-r" makes the value required and "-F" allows files again, which the script turns off
        // for the whole program.
        line += QStringLiteral(" -r -F");
        break;
    case Values::words:
        // "-x" requires a value and keeps files out of the suggestions, so only the listed words
        // appear.
        line += QStringLiteral(" -x -a ") + fishText(words.join(QLatin1Char(' ')));
        break;
    default:
        if (o.takesValue)
            line += QStringLiteral(" -x");
        break;
    }
    return line + QStringLiteral(" -d ") + fishText(o.help) + QLatin1Char('\n');
}

QString fishCompletion()
{
    QStringList names;
    for (const CliCommandSpec &c : cliCommands())
        names.append(c.name);
    // The "-f" line stops fish from offering local files by default, since most arguments are
    // drive paths. Where files do fit, a later line has to allow them.
    QString out = QStringLiteral("# fish completion for abrinak-cli, made from its help\n\n"
                                 "complete -c abrinak-cli -f\n");
    // True until one of the command names has been typed, so a second command is not suggested.
    const QString noCommand = QStringLiteral("'not __fish_seen_subcommand_from %1'").arg(names.join(QLatin1Char(' ')));
    for (const CliCommandSpec &c : cliCommands())
        out += QStringLiteral("complete -c abrinak-cli -n %1 -a %2 -d %3\n")
                   .arg(noCommand, c.name, fishText(firstLine(c.summary)));
    for (const CliOptionSpec &o : globalOptions())
        out += fishOption({}, o);
    for (const CliCommandSpec &c : cliCommands()) {
        const QString when = QStringLiteral("'__fish_seen_subcommand_from %1'").arg(c.name);
        for (const CliOptionSpec &o : c.options)
            out += fishOption(when, o);
        if (argumentValues(c) == Values::files)
            out += QStringLiteral("complete -c abrinak-cli -n %1 -F\n").arg(when);
        else if (argumentValues(c) == Values::folders)
            out += QStringLiteral("complete -c abrinak-cli -n %1 -a '(__fish_complete_directories)'\n").arg(when);
    }
    return out;
}

bool write(const QString &path, const QString &text)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure leaves an
    // earlier page or script as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        std::fprintf(stderr, "make_docs: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_docs OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates the output folder with its parents; one that already exists counts as success.
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    // Stops at the first file that cannot be written, and the exit code 1 lets the build notice.
    // Files written before that stay.
    const bool ok = write(out.filePath(QStringLiteral("abrinak.1")), programPage())
        && write(out.filePath(QStringLiteral("abrinak-cli.1")), cliPage())
        && write(out.filePath(QStringLiteral("abrinak-cli.bash")), bashCompletion())
        && write(out.filePath(QStringLiteral("_abrinak-cli")), zshCompletion())
        && write(out.filePath(QStringLiteral("abrinak-cli.fish")), fishCompletion());
    return ok ? 0 : 1;
}
