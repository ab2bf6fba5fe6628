/*
 * Assembles the configuration of a run from a YAML file and the backend's bootstrap data. init()
 * reads the file, creates the HTTP client from its address and API version, then fetches the
 * bootstrap data through that client. An unreadable or malformed file makes init() throw, whereas
 * a failed or malformed backend answer only leads to the built-in defaults. Either way, locales,
 * menus and settings are settled when init() completes.
 */
#include "core/app_config.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <yaml-cpp/yaml.h>

Q_LOGGING_CATEGORY(lcConfig, "abrinak.config")

LocalConfig LocalConfig::fromYaml(const QByteArray &yaml)
{
    YAML::Node root;
    try {
        root = YAML::Load(yaml.toStdString());
    } catch (const YAML::Exception &e) {
        throw std::runtime_error(std::string("app-config.yaml: ") + e.what());
    }
    // An empty file parses to a null node, so it is refused here too.
    if (!root.IsMap())
        throw std::runtime_error("app-config.yaml: the document is not a mapping");
    LocalConfig c;
    // A missing or null key gives none, a list or mapping throws, and any scalar is read as text:
    // `api_version: 2` gives "2".
    auto text = [&](const char *key) -> std::optional<QString> {
        const YAML::Node n = root[key];
        if (!n || n.IsNull())
            return std::nullopt;
        if (!n.IsScalar())
            throw std::runtime_error(std::string("app-config.yaml: ") + key + " is not a text");
        return QString::fromStdString(n.as<std::string>());
    };
    c.backendUrl = text("backend_url");
    if (c.backendUrl) {
        // The HTTP client appends "/api/" itself, so "host/" would otherwise become
        // "host//api/v1".
        while (c.backendUrl->endsWith(QLatin1Char('/')))
            c.backendUrl->chop(1);
    }
    if (auto v = text("api_version"))
        c.apiVersion = *v;
    c.sentryDsn = text("sentry_dsn");
    if (c.sentryDsn && c.sentryDsn->isEmpty())
        c.sentryDsn.reset();
    c.accountSite = text("account_site_url");
    if (c.accountSite) {
        while (c.accountSite->endsWith(QLatin1Char('/')))
            c.accountSite->chop(1);
        // Reset rather than left empty, so that accountSiteUrl() falls back to the backend
        // address.
        if (c.accountSite->isEmpty())
            c.accountSite.reset();
    }
    return c;
}

// An absent backend address or DSN is written as null, while an absent account site leaves its key
// out.
Json LocalConfig::toJson() const
{
    Json j = Json::object();
    j["backend_url"] = backendUrl ? Json(toStd(*backendUrl)) : Json(nullptr);
    j["api_version"] = toStd(apiVersion);
    j["sentry_dsn"] = sentryDsn ? Json(toStd(*sentryDsn)) : Json(nullptr);
    if (accountSite)
        j["account_site_url"] = toStd(*accountSite);
    return j;
}

QString lookUpAppVersion()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral("1.0.8") : v;
}

AppConfig::AppConfig(QObject *parent)
    : QObject(parent)
{
}

// The separate form "--config PATH" wins over "--config=PATH", then comes the environment
// variable, then the asset. A "--config" that ends the list has no value and is passed over.
QString AppConfig::configPath(const QStringList &arguments)
{
    const int i = arguments.indexOf(QStringLiteral("--config"));
    if (i >= 0 && i + 1 < arguments.size())
        return arguments.at(i + 1);
    for (const auto &a : arguments) {
        // The prefix has 9 characters, so "--config=/a.yaml" gives "/a.yaml".
        if (a.startsWith(QLatin1String("--config=")))
            return a.mid(9);
    }
    const QString env = qEnvironmentVariable("ABRINAK_CONFIG");
    if (!env.isEmpty())
        return env;
    return QStringLiteral(":/assets/app-config.yaml");
}

// The pointer leads into `locales` and holds only until that list changes; null when the language
// is unknown.
const BackendLocale *AppConfig::locale(const QString &language) const
{
    for (const auto &l : locales) {
        if (l.language == language)
            return &l;
    }
    return nullptr;
}

QStringList AppConfig::languages() const
{
    QStringList out;
    for (const auto &l : locales)
        out << l.language;
    return out;
}

void AppConfig::putLocale(const BackendLocale &locale)
{
    for (auto &l : locales) {
        if (l.language == locale.language) {
            l = locale;
            return;
        }
    }
    locales.append(locale);
}

// Clears first, so nothing of a half-applied bootstrap remains.
void AppConfig::applyDefaults()
{
    locales.clear();
    menus.clear();
    BackendLocale en;
    en.name = QStringLiteral("English");
    en.language = QStringLiteral("en");
    locales.append(en);
    // No settings at all, unlike a bootstrap without settings, which leaves an empty object.
    settings.reset();
}

// Adds to the present locales without clearing them or adding the default English.
void AppConfig::applyBootstrap(const BoostrapData &data)
{
    // Themes are read (validated above) and not used: the look is fixed.
    for (const auto &l : data.locales) {
        // The code names a file and an address segment: anything but a plain code
        // is skipped like a language the app does not know.
        if (!isPlainLanguageCode(l.language)) {
            qCWarning(lcConfig) << "locale with an unusable language code skipped";
            continue;
        }
        putLocale(l);
    }
    for (const auto &m : data.menus)
        menus[MenuPosition::aboutSection] = m;
    settings = data.settings ? *data.settings : Json::object();
}

static void readBundledThemes()
{
    QFile f(QStringLiteral(":/assets/config/themes.json"));
    if (!f.open(QIODevice::ReadOnly))
        return;
    try {
        const Json j = parseJson(f.readAll());
        if (auto it = j.find("themes"); it != j.end())
            (void)BootstrapDataThemes::fromJson(*it);
    } catch (const std::exception &) {
    }
}

QCoro::Task<AppConfig *> AppConfig::init(QString configFile, bool fetchRemote)
{
    appName = QStringLiteral("Abrinak");
    version = lookUpAppVersion();

    QFile file(configFile);
    // Thrown inside a coroutine, this reaches the caller when it awaits the task.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the configuration " + configFile.toStdString());
    localConfig = LocalConfig::fromYaml(file.readAll());
    // The client fixes its base address on construction, so the file must be read first. Without a
    // backend address the request below has no host, fails as a BackendError and ends in the
    // defaults.
    _client = new AppHttpClient(localConfig.backendUrl.value_or(QString()), localConfig.apiVersion, this);
    readBundledThemes();

    // Set only after everything was applied: an exception from the request, the parsing or the
    // applying leaves it false, and the defaults replace whatever was already stored.
    bool ok = false;
    if (!fetchRemote) {
        applyDefaults();
        co_return this;
    }
    try {
        RequestOptions options;
        // Start-up waits for this request, so it gets its own limit, 5000 ms unless changed,
        // instead of the client's general one.
        options.timeout = startupTimeout;
        const Json body = co_await _client->get(QStringLiteral("/remote-config/mobile"), Json::object(), options);
        const BootstrapDataResponse response = BootstrapDataResponse::fromJson(body);
        applyBootstrap(response.data);
        ok = true;
    } catch (const BackendError &e) {
        qCInfo(lcConfig) << "bootstrap unavailable, using defaults:" << e.status;
    } catch (const std::exception &e) {
        // A malformed body keeps the app usable with the defaults.
        qCWarning(lcConfig) << "bootstrap malformed, using defaults:" << e.what();
    }
    if (!ok)
        applyDefaults();
    co_return this;
}
