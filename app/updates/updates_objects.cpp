#include "updates/updates_objects.h"

#include "core/app_config.h"
#include "notifications/notifications.h"

#include <QFile>
#include <yaml-cpp/yaml.h>

QString updateManifestAddress(const QString &accountSite)
{
    QString base = accountSite;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/update.json");
}

/// "account_site_url" of the local configuration, else the backend's address.
static QString accountSiteOf(const AppConfig &config, const QString &configPath)
{
    QFile file(configPath);
    if (file.open(QIODevice::ReadOnly)) {
        try {
            const YAML::Node root = YAML::Load(file.readAll().toStdString());
            if (root.IsMap() && root["account_site_url"] && root["account_site_url"].IsScalar()) {
                const QString site = QString::fromStdString(root["account_site_url"].as<std::string>()).trimmed();
                if (!site.isEmpty())
                    return site;
            }
        } catch (const YAML::Exception &) {
            // The configuration was read once already; a failure here leaves the default.
        }
    }
    return config.localConfig.backendUrl.value_or(QString());
}

std::unique_ptr<UpdateState> createUpdateState(const AppConfig &config, const QString &configPath,
                                               Notifications *notifications, Navigator *navigator,
                                               SnackBarPresenter *snackBars)
{
    UpdateState::Options options;
    options.manifestUrl = updateManifestAddress(accountSiteOf(config, configPath));
    auto state = std::make_unique<UpdateState>(UpdateState::Services{notifications, navigator, snackBars},
                                               std::move(options));
    if (notifications)
        QObject::connect(notifications, &Notifications::updateRequested, state.get(),
                         &UpdateState::onNotificationSelected);
    return state;
}
