/*
 * Answers QML through one process-wide object: identity and preferences are looked up in the
 * registry on each call, and the text helpers forward to free functions. Those calls need their
 * leading "::", since the bare name would find the member instead. The language must be set before
 * QML first reads it, because the properties are CONSTANT and no change signal tells bindings to
 * read again.
 */
#include "main/app_facade.h"

#include "core/app_config.h"
#include "core/localization.h"
#include "core/registry.h"
#include "core/text_helpers.h"

#include <QJSValueIterator>

AppFacade::AppFacade(QObject *parent)
    : QObject(parent)
{
}

AppFacade *AppFacade::instance()
{
    static AppFacade *self = new AppFacade();
    return self;
}

AppFacade *AppFacade::create(QQmlEngine *, QJSEngine *)
{
    AppFacade *f = instance();
    // QML would otherwise treat the returned singleton as its own and could delete an object that
    // instance() keeps handing out.
    QJSEngine::setObjectOwnership(f, QJSEngine::CppOwnership);
    return f;
}

QString AppFacade::appName() const
{
    auto *c = Registry::instance().get<AppConfig>();
    return c ? c->appName : QStringLiteral("Abrinak");
}

QString AppFacade::version() const
{
    auto *c = Registry::instance().get<AppConfig>();
    return c ? c->version : lookUpAppVersion();
}

QString AppFacade::backendUrl() const
{
    auto *c = Registry::instance().get<AppConfig>();
    // A missing config and a config without a backend address both give an empty text.
    return c ? c->localConfig.backendUrl.value_or(QString()) : QString();
}

Qt::LayoutDirection AppFacade::layoutDirection() const
{
    // The match is exact: "fa" gives right-to-left, while "fa-IR" or the initial "en" gives
    // left-to-right.
    static const QStringList rtl{QStringLiteral("fa"), QStringLiteral("ar"), QStringLiteral("he"),
                                 QStringLiteral("ur")};
    return rtl.contains(_language) ? Qt::RightToLeft : Qt::LeftToRight;
}

PreferenceState *AppFacade::preferences() const
{
    return Registry::instance().get<PreferenceState>();
}

QString AppFacade::trans(const QString &text, const QJSValue &replacements) const
{
    Replacements list;
    // The default argument is undefined, not an object, so the text is then translated with an
    // empty replacement list.
    if (replacements.isObject()) {
        QJSValueIterator it(replacements);
        while (it.hasNext()) {
            it.next();
            list.append({it.name(), it.value().toString()});
        }
    }
    return ::trans(text, list);
}

QString AppFacade::sizeText(const QVariant &bytes) const
{
    // Exceptions must not escape into the QML engine, so a value the helper rejects shows as an
    // empty text.
    try {
        return ::sizeText(bytes.toString());
    } catch (const std::exception &) {
        return {};
    }
}

bool AppFacade::isWideLayout(double width) const
{
    return ::isWideLayout(width);
}

QString AppFacade::toEnglishDigits(const QString &text) const
{
    return ::toEnglishDigits(text);
}

QString AppFacade::normalizeMobile(const QString &text) const
{
    return ::normalizeMobile(text).value_or(QString());
}

bool AppFacade::isMobile(const QString &text) const
{
    return ::isMobile(text);
}

QString AppFacade::formatMobile(const QString &text) const
{
    return ::formatMobile(text);
}

QString AppFacade::capitalize(const QString &text) const
{
    return ::capitalize(text);
}

QUrl AppFacade::iconUrl(const QString &name) const
{
    return QUrl(QStringLiteral("qrc:/assets/icons/") + name + QStringLiteral(".svg"));
}

QUrl AppFacade::imageUrl(const QString &path) const
{
    // Unlike iconUrl, the path must bring its own subfolder and file extension.
    return QUrl(QStringLiteral("qrc:/assets/") + path);
}

QString AppFacade::isolate(const QString &text) const
{
    return ::isolate(text);
}

QString AppFacade::displayName(const QString &text) const
{
    return ::displayName(text);
}

QString AppFacade::plainName(const QString &text) const
{
    return ::plainName(text);
}
