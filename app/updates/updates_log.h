#pragma once
// The updates area's logging category, "abrinak.updates".
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUpdates)
