#pragma once
// The few lines the app writes to the console for the developer. They are fixed
// texts that tools and people grep for, so they go out without a category prefix.
#include <QString>

/// Writes one line to the console as given.
void consoleLine(const QString &line);

/// "Initializing local notifications..."
void logInitializingLocalNotifications();
/// "Local notifications unavailable: " followed by the error.
void logLocalNotificationsUnavailable(const QString &error);
/// "Update check failed: " followed by the error (for the update checker).
void logUpdateCheckFailed(const QString &error);
