// abrinak-cli: the drive from a terminal, on the app's own core.
#include "cli/cli.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

/// Reads a line from the terminal with echo off, restoring it afterwards.
static QString readHidden(const QString &prompt)
{
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios old{};
    const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    char buffer[4096];
    const bool got = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
    if (tty)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::fputs("\n", stderr);
    QString line = got ? QString::fromLocal8Bit(buffer) : QString();
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The same names as the app: its storage folders and sign-in record.
    QCoreApplication::setOrganizationName(QStringLiteral(ABRINAK_COMPANY));
    QCoreApplication::setApplicationName(QStringLiteral(ABRINAK_PRODUCT));

    // The core's log lines are for the app's log; QT_LOGGING_RULES brings them back.
    QLoggingCategory::setFilterRules(QStringLiteral("abrinak.*=false"));

    QFile in, out, err;
    in.open(stdin, QIODevice::ReadOnly);
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);

    CliEnvironment env;
    env.arguments = app.arguments().mid(1);
    env.input = &in;
    env.output = &out;
    env.errors = &err;
    env.inputIsTerminal = isatty(STDIN_FILENO);
    env.outputIsTerminal = isatty(STDOUT_FILENO);
    env.readHidden = readHidden;

    int code = 0;
    QTimer::singleShot(0, &app, [&] {
        [](CliEnvironment e, int &result) -> QCoro::Task<> {
            result = co_await runCli(std::move(e));
            QCoreApplication::exit(result);
        }(std::move(env), code);
    });
    app.exec();
    return code;
}
