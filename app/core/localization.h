#pragma once
#include "core/text_helpers.h"

#include <QCoroTask>
#include <QHash>
#include <QLocale>
#include <QString>

class AppConfig;
class AppHttpClient;

/// One translation table: source text -> translated text.
class BackendLocalizations
{
public:
    BackendLocalizations() = default;
    explicit BackendLocalizations(QHash<QString, QString> lines)
        : _lines(std::move(lines))
    {
    }
    /// The table's line; without one, the app's own Persian for the few texts it
    /// names in English (so they stay keys a backend may translate), else the text.
    [[nodiscard]] QString trans(const QString &key) const;
    /// The app's own Persian for a text it names in English; the text itself otherwise.
    [[nodiscard]] static QString builtIn(const QString &key);
    [[nodiscard]] qsizetype size() const { return _lines.size(); }

    /// The table in force for the UI (the resolved language's).
    static const BackendLocalizations &current();
    static void setCurrent(BackendLocalizations table);

private:
    QHash<QString, QString> _lines;
};

/// Loads the backend's table for a language, keeping a per-language cache file.
class BackendLocalizationsDelegate
{
public:
    BackendLocalizationsDelegate(const AppConfig &config, QString cacheFolder);

    [[nodiscard]] bool isSupported(const QLocale &locale) const;
    QCoro::Task<BackendLocalizations> load(QString languageCode);
    [[nodiscard]] static bool shouldReload() { return false; }

    [[nodiscard]] QString cachePath(const QString &languageCode) const;

private:
    const AppConfig &_config;
    QString _cacheFolder;
};

/// Picks the UI language: the first of the system's languages the backend knows,
/// else the first locale of the config.
QString resolveLanguage(const AppConfig &config, const QStringList &uiLanguages);

/// Translates through the table in force, then fills ":name" placeholders.
QString trans(const QString &text, const Replacements &replacements = {});
