#pragma once
// The notifications area's logging category, "abrinak.notifications".
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcNotifications)
