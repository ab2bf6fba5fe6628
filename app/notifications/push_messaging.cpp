#include "notifications/push_messaging.h"
#include "notifications/notifications_log.h"

#include <QLoggingCategory>

QCoro::Task<bool> DisabledPushMessaging::requestPermission()
{
    co_return false;
}

QCoro::Task<std::optional<QString>> DisabledPushMessaging::getToken()
{
    co_return std::nullopt;
}

PushMessagingOptions PushMessagingOptions::current()
{
    // No push project exists for the desktop build; the values stay empty
    // until one is configured.
    return {};
}

std::unique_ptr<PushMessaging> initPushMessaging(const PushMessagingOptions &options)
{
    // The service has no client on this platform: without one the app still
    // runs, only without a device token and without push messages.
    if (!options.projectId.isEmpty())
        qCInfo(lcNotifications) << "push messaging is not available on this platform";
    return std::make_unique<DisabledPushMessaging>();
}
