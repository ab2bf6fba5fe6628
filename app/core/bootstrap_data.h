#pragma once
// Records of the bootstrap envelope ("/remote-config/mobile" and sign-in responses).
#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

enum class MenuPosition { aboutSection };

struct MenuItem
{
    std::optional<QString> type, condition, label, action;
    Json id; // any JSON value
    static MenuItem fromJson(const Json &j);
    [[nodiscard]] Json toJson() const;
};

struct DynamicMenu
{
    std::optional<QString> name;
    QList<MenuItem> items;
    MenuPosition position = MenuPosition::aboutSection; // whatever the JSON says
    static DynamicMenu fromJson(const Json &j);
    [[nodiscard]] Json toJson() const;
};

/// Whether a language code from outside is safe to use as a file name and an address
/// segment: 1 to 20 letters, digits, "-" or "_", starting with a letter or digit.
bool isPlainLanguageCode(const QString &code);

struct BackendLocale
{
    std::optional<qint64> id;
    QString name;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    QString language;
    /// Source text -> translation, in the body's order.
    std::vector<std::pair<QString, QString>> lines;

    /// `lines`, when given, replace the object's own.
    static BackendLocale fromJson(const Json &j, const std::optional<Json> &lines = std::nullopt);
    [[nodiscard]] Json toJson() const;
    static BackendLocale fromRawJson(const QByteArray &text);
    [[nodiscard]] QByteArray toRawJson() const;
};

struct BackendThemeConfig
{
    std::optional<qint64> id, userId;
    std::optional<QString> name, createdAt, updatedAt;
    std::optional<bool> isDark, defaultLight, defaultDark;
    std::optional<Json> colors;
    static BackendThemeConfig fromJson(const Json &j);
};

struct BootstrapDataThemes
{
    std::optional<BackendThemeConfig> dark, light;
    std::optional<QString> selected;
    static BootstrapDataThemes fromJson(const Json &j);
};

// Spelled as the backend's contract names it (without the first t).
struct BoostrapData
{
    std::optional<BootstrapDataThemes> themes;
    std::optional<Json> user; // decoded by the sign-in state
    QList<DynamicMenu> menus;
    QList<BackendLocale> locales;
    std::optional<Json> settings;
    static BoostrapData fromJson(const Json &j);
};

struct BootstrapDataResponse
{
    QString status = QStringLiteral("unknown");
    std::optional<QString> message;
    BoostrapData data;
    static BootstrapDataResponse fromJson(const Json &j);
};
