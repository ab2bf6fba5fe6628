#pragma once
#include "core/json.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

class Navigator;

/// Reports unhandled errors to a crash-reporting service given by a DSN
/// ("scheme://KEY@host[/path]/PROJECT"). Off unless a DSN is configured.
class CrashReporter : public QObject
{
    Q_OBJECT
public:
    struct Dsn
    {
        QString publicKey;
        QUrl storeUrl;
        static std::optional<Dsn> parse(const QString &dsn);
    };

    static CrashReporter *instance();

    /// Starts reporting: uncaught exceptions, fatal messages and the page changes
    /// of `navigator` (none: no page changes).
    bool init(const QString &dsn, const QString &release, Navigator *navigator);
    [[nodiscard]] bool enabled() const { return _dsn.has_value(); }

    /// Sends an event now and waits (briefly) for it to leave: the process may be ending.
    void captureException(const QString &type, const QString &message);
    /// Records a page change; sent along with the next event.
    void addNavigation(const QString &from, const QString &to);

    [[nodiscard]] Json buildEvent(const QString &type, const QString &message) const;

private:
    using QObject::QObject;
    void send(const Json &event);
    std::optional<Dsn> _dsn;
    QString _release;
    Json _breadcrumbs = Json::array();
};
