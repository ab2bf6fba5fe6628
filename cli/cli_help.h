#pragma once
// The commands' names, options and help texts.
#include <QList>
#include <QString>

struct CliOptionSpec
{
    QString name;      ///< without "--"
    bool takesValue = false;
    QString help;
};

struct CliCommandSpec
{
    QString name;
    QString usage;     ///< after "abrinak-cli "
    QString summary;
    QList<CliOptionSpec> options;
    int minArgs = 0;
    int maxArgs = 0;   ///< -1: any number
};

/// The commands in the order the overview lists them.
const QList<CliCommandSpec> &cliCommands();
const CliCommandSpec *cliCommand(const QString &name);
QString cliOverviewHelp();
QString cliCommandHelp(const CliCommandSpec &spec);
