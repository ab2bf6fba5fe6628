#pragma once
#include "cli/cli_session.h"

/// A password or code: from the terminal without echo, else the input's next line.
QString readSecretInput(CliSession &s, const QString &prompt);
