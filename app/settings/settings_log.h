#pragma once
// The settings area's logging category, "abrinak.settings".
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)
