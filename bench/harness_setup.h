#pragma once
// The app's own start-up for a benchmark harness: no screens, no notifications,
// the sign-in token in memory, storage and preferences inside a work folder.
#include "auth/secret_store.h"
#include "core/registry.h"
#include "setup/app_setup.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>

inline QCoro::Task<> setUpHarness(Registry &registry, QString backendUrl, QString workDir)
{
    // The preference store is named after the product, as in the app.
    QCoreApplication::setOrganizationName(QStringLiteral(ABRINAK_COMPANY));
    QCoreApplication::setApplicationName(QStringLiteral(ABRINAK_PRODUCT));
    // Storage follows the XDG folders and the system temporary folder.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
        const QString folder = workDir + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        qputenv(name, folder.toUtf8());
    }
    const QString config = workDir + QStringLiteral("/app-config.yaml");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the harness configuration");
    f.write(QStringLiteral("backend_url: %1\n").arg(backendUrl).toUtf8());
    f.close();

    AppSetupOptions options;
    options.configPath = config;
    options.secrets = std::make_unique<MemorySecretStore>();
    options.desktopNotifications = false;
    options.pushMessaging = false;
    co_await setUpApp(registry, std::move(options));
}
