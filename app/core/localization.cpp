/*
 * Looks up the UI texts by their source text and loads the tables they come from. A load tries the
 * language's cache file first and asks the backend only when that file is missing, unreadable or
 * older than the config says, then rewrites it. Loading does not put a table in force: the caller
 * hands the result to setCurrent(), and the free trans() reads it from there. Until then, and
 * after a failed load, the table is empty and lookups fall through to the built-in texts.
 */
#include "core/localization.h"

#include "core/app_config.h"
#include "core/local_storage.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcL10n, "abrinak.localization")

static BackendLocalizations &currentTable()
{
    // Built empty on first use, so current() is valid even before any setCurrent().
    static BackendLocalizations table;
    return table;
}

const BackendLocalizations &BackendLocalizations::current()
{
    return currentTable();
}

void BackendLocalizations::setCurrent(BackendLocalizations table)
{
    currentTable() = std::move(table);
}

QString BackendLocalizations::builtIn(const QString &key)
{
    // Texts the app names in English: the UI is Persian whatever the backend sends.
    static const QHash<QString, QString> persian{
        {QStringLiteral("File download failed"), QStringLiteral("دانلود فایل انجام نشد")},
        {QStringLiteral("Try Again"), QStringLiteral("تلاش دوباره")},
        {QStringLiteral("Use buttons bellow to move or copy files here."),
         QStringLiteral("با دکمه های پایین، فایل ها را به اینجا منتقل یا کپی کنید.")},
        {QStringLiteral("Restore"), QStringLiteral("بازگردانی")},
        {QStringLiteral("To view this folder, you need to restore it first"),
         QStringLiteral("برای دیدن این پوشه، ابتدا آن را بازگردانی کنید")},
        {QStringLiteral("Folder is in trash"), QStringLiteral("پوشه در سطل زباله است")},
        {QStringLiteral("Restored :name"), QStringLiteral(":name بازگردانی شد")},
        {QStringLiteral(":current of :total (:percentage%) loaded"),
         QStringLiteral(":current از :total (:percentage٪) بارگیری شد")},
    };
    return persian.value(key, key);
}

QString BackendLocalizations::trans(const QString &key) const
{
    // A line that is present wins even when its translation is empty; only a missing key reaches
    // builtIn().
    const auto it = _lines.constFind(key);
    return it != _lines.constEnd() ? *it : builtIn(key);
}

QString trans(const QString &text, const Replacements &replacements)
{
    // Placeholders are filled after the lookup because the keys contain them: "Restored :name"
    // must be found as written before :name is replaced.
    return replacePlaceHolders(BackendLocalizations::current().trans(text), replacements);
}

BackendLocalizationsDelegate::BackendLocalizationsDelegate(const AppConfig &config, QString cacheFolder)
    : _config(config)
    , _cacheFolder(std::move(cacheFolder))
{
}

bool BackendLocalizationsDelegate::isSupported(const QLocale &locale) const
{
    const QString code = QLocale::languageToCode(locale.language());
    return _config.locale(code) != nullptr;
}

QString BackendLocalizationsDelegate::cachePath(const QString &languageCode) const
{
    return _cacheFolder + QLatin1Char('/') + languageCode + QStringLiteral(".json");
}

static QHash<QString, QString> toTable(const BackendLocale &l)
{
    QHash<QString, QString> h;
    for (const auto &[k, v] : l.lines)
        h.insert(k, v);
    return h;
}

// The code is taken by value so that it outlives the suspension at co_await. The delegate and the
// config it refers to must also live until the task ends.
QCoro::Task<BackendLocalizations> BackendLocalizationsDelegate::load(QString languageCode)
{
    // The code becomes a file name and an address segment: only a plain one is used.
    if (!isPlainLanguageCode(languageCode))
        co_return BackendLocalizations();
    const QString path = cachePath(languageCode);
    const BackendLocale *known = _config.locale(languageCode);
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            try {
                const BackendLocale cached = BackendLocale::fromRawJson(f.readAll());
                // Without a known date any readable cache will do. With one, an equal or later
                // cached date passes, and a cache that has no date is refused.
                const bool valid = !known || !known->updatedAt
                                   || (cached.updatedAt && *cached.updatedAt >= *known->updatedAt);
                if (valid)
                    co_return BackendLocalizations(toTable(cached));
            } catch (const std::exception &) {
                // An unreadable cache counts as none.
            }
        }
    }
    try {
        // Loaded while the app starts: a silent backend must not hold the first window.
        RequestOptions options;
        options.timeout = _config.startupTimeout;
        const Json body
            = co_await _config.httpClient()->get(QStringLiteral("/localizations/") + languageCode, Json::object(), options);
        const Json &loc = body.at("localization");
        // Missing or null lines leave an empty object, which gives an empty table rather than an
        // error.
        std::optional<Json> lines = Json::object();
        if (auto it = loc.find("lines"); it != loc.end() && !it->is_null())
            lines = *it;
        const BackendLocale locale = BackendLocale::fromJson(loc.at("model"), lines);
        // The old cache stays in place until commit() replaces it. A failed write costs only the
        // cache: the fetched table is still returned.
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            // Permissions are narrowed before the first byte is written.
            LocalStorage::keepPrivate(out);
            out.write(locale.toRawJson());
            out.commit();
        }
        co_return BackendLocalizations(toTable(locale));
    } catch (const std::exception &) {
        qCInfo(lcL10n) << "translations for" << languageCode << "unavailable";
    }
    co_return BackendLocalizations();
}

QString resolveLanguage(const AppConfig &config, const QStringList &uiLanguages)
{
    const QStringList known = config.languages();
    if (known.isEmpty())
        return QStringLiteral("en");
    for (const QString &tag : uiLanguages) {
        // Keeps only the language part, in lower case: "fa-IR" and "fa_IR" both give "fa".
        const QString lang = tag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (known.contains(lang))
            return lang;
    }
    return known.first();
}
