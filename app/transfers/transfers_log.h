#pragma once
// The transfers area's logging category, "abrinak.transfers".
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTransfers)
