/*
 * Builds the update checker with a manifest address derived from the configured account website,
 * and links update notifications to it when a notifications object is given.
 */
#include "updates/updates_objects.h"

#include "core/app_config.h"
#include "notifications/notifications.h"

QString updateManifestAddress(const QString &accountSite)
{
    QString base = accountSite;
    // Trailing slashes are dropped so the join has exactly one: "site//" gives "site/update.json".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/update.json");
}

std::unique_ptr<UpdateState> createUpdateState(const AppConfig &config, Notifications *notifications,
                                               Navigator *navigator, SnackBarPresenter *snackBars)
{
    UpdateState::Options options;
    options.manifestUrl = updateManifestAddress(config.localConfig.accountSiteUrl());
    auto state = std::make_unique<UpdateState>(UpdateState::Services{notifications, navigator, snackBars},
                                               std::move(options));
    // Without notifications the checker is still made. Using it as the context object ends the
    // connection when it is destroyed.
    if (notifications)
        QObject::connect(notifications, &Notifications::updateRequested, state.get(),
                         &UpdateState::onNotificationSelected);
    return state;
}
