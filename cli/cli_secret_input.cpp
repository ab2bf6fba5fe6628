#include "cli/cli_secret_input.h"

QString readSecretInput(CliSession &s, const QString &prompt)
{
    if (s.env.inputIsTerminal && s.env.readHidden)
        return s.env.readHidden(prompt);
    if (!s.env.input)
        return QString();
    // A line of at most 4 KiB; a longer one is no password.
    QByteArray line = s.env.input->readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}
