#pragma once
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>

class LoadingOverlay;

/// The app's single navigator. C++ and QML navigate by route name through it;
/// the QML root mirrors its stack in a StackView. It knows no feature: each area
/// adds its own routes at start-up, and the table keeps them in that order.
class Navigator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList stack READ stack NOTIFY stackChanged)
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY stackChanged)
public:
    enum class RouteKind {
        standard,     ///< usual transition, page kept while covered
        noTransition, ///< shown at once, page not kept while covered
        notMaintained ///< usual transition, page not kept while covered
    };
    Q_ENUM(RouteKind)

    struct Route
    {
        QString name;
        QString page; ///< module-relative QML file
        RouteKind kind = RouteKind::standard;
        bool requiresArguments = false;
    };
    /// Adds a route at the end of the table; a route of the same name is replaced
    /// where it stands (start-up may run more than once in a process).
    void addRoute(const Route &route);
    [[nodiscard]] const QList<Route> &routes() const { return _routes; }
    /// The route for a name (compared exactly), or none.
    [[nodiscard]] std::optional<Route> buildRoute(const QString &name) const;

    /// `loading` may refuse back requests while it shows (none: never refused).
    explicit Navigator(LoadingOverlay *loading = nullptr, QObject *parent = nullptr);
    /// The app's navigator, which QML shows; state objects are handed it at construction.
    static Navigator *instance();

    Q_INVOKABLE bool push(const QString &name, const QVariant &arguments = {});
    Q_INVOKABLE bool pushReplacement(const QString &name, const QVariant &arguments = {});
    Q_INVOKABLE bool pushAndClear(const QString &name, const QVariant &arguments = {});
    /// A back request (key, button, gesture): refused while the loading overlay shows.
    Q_INVOKABLE bool maybePop();
    Q_INVOKABLE void pop();
    /// Sets the first page without any transition (start-up).
    void setInitialRoute(const QString &name);

    [[nodiscard]] QStringList stack() const;
    [[nodiscard]] QString currentRoute() const;
    [[nodiscard]] QVariant currentArguments() const;

    /// Page URL of a route, for the QML side.
    Q_INVOKABLE QUrl pageUrl(const QString &name) const;
    Q_INVOKABLE bool animates(const QString &name) const;
    Q_INVOKABLE bool maintains(const QString &name) const;

Q_SIGNALS:
    void stackChanged();
    /// op: "push", "replace" or "clear".
    void navigate(const QString &op, const QString &name, const QUrl &page, const QVariant &arguments, bool animate);
    void popped();

private:
    bool go(const QString &op, const QString &name, const QVariant &arguments);
    struct Entry
    {
        QString name;
        QVariant arguments;
    };
    LoadingOverlay *_loading;
    QList<Route> _routes;
    QList<Entry> _stack;
};
