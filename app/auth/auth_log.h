#pragma once
// The sign-in area's logging category, "abrinak.auth".
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAuth)
