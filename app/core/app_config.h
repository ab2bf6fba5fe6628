#pragma once
#include "core/app_http_client.h"
#include "core/bootstrap_data.h"

#include <QCoroTask>
#include <QObject>
#include <map>
#include <memory>
#include <optional>

/// The shipped "app-config.yaml" (or the deployment file that replaces it).
struct LocalConfig
{
    std::optional<QString> backendUrl;
    QString apiVersion = QStringLiteral("v1");
    std::optional<QString> sentryDsn;
    /// The account website (pricing page, update manifest); `backend_url` when absent.
    std::optional<QString> accountSite;

    [[nodiscard]] QString accountSiteUrl() const { return accountSite.value_or(backendUrl.value_or(QString())); }
    /// Throws std::runtime_error when the text is not a YAML mapping.
    static LocalConfig fromYaml(const QByteArray &yaml);
    [[nodiscard]] Json toJson() const;
};

/// Read-only configuration of the run: identity, local config, the HTTP client and
/// the bootstrap data (or the built-in defaults when the backend cannot be reached).
class AppConfig : public QObject
{
    Q_OBJECT
public:
    explicit AppConfig(QObject *parent = nullptr);

    /// Where the local configuration is read from: the compiled-in asset unless a
    /// deployment file replaces it (`--config PATH` or ABRINAK_CONFIG).
    static QString configPath(const QStringList &arguments);

    /// Runs the initialisation once. Throws when the configuration file is missing
    /// or is not a mapping (a broken installation stops start-up). Without
    /// `fetchRemote` the backend is not asked for its bootstrap data (the defaults hold).
    QCoro::Task<AppConfig *> init(QString configFile = QStringLiteral(":/assets/app-config.yaml"),
                                  bool fetchRemote = true);

    QString appName;
    QString version;
    LocalConfig localConfig;
    std::map<MenuPosition, DynamicMenu> menus;
    /// Locales by language code, in insertion order.
    QList<BackendLocale> locales;
    std::optional<Json> settings;
    /// How long start-up waits for each of its requests (the bootstrap data, the
    /// translation table) before it goes on as without a connection.
    std::chrono::milliseconds startupTimeout{5000};

    [[nodiscard]] AppHttpClient *httpClient() const { return _client; }
    [[nodiscard]] const BackendLocale *locale(const QString &language) const;
    /// The language codes, in the map's order.
    [[nodiscard]] QStringList languages() const;

    /// Puts a locale under its language: a later one replaces the value, keeps the place.
    void putLocale(const BackendLocale &locale);
    void applyDefaults();

private:
    void applyBootstrap(const BoostrapData &data);
    AppHttpClient *_client = nullptr;
};

/// The app's version from the build's version information; "1.0.8" when unavailable.
QString lookUpAppVersion();
