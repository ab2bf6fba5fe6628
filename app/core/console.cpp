#include "core/console.h"

#include <QDebug>

void consoleLine(const QString &line)
{
    // The default category: Qt's message pattern prints no prefix for it.
    QMessageLogger().info().noquote() << line;
}

void logInitializingLocalNotifications()
{
    consoleLine(QStringLiteral("Initializing local notifications..."));
}

void logLocalNotificationsUnavailable(const QString &error)
{
    consoleLine(QStringLiteral("Local notifications unavailable: ") + error);
}

void logUpdateCheckFailed(const QString &error)
{
    consoleLine(QStringLiteral("Update check failed: ") + error);
}
