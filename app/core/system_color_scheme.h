#pragma once
#include <QDBusConnection>
#include <QObject>

class QDBusVariant;

/// The desktop's light or dark preference, from the XDG desktop portal's
/// appearance setting (`org.freedesktop.appearance` `color-scheme`): read once at
/// start and followed when the desktop changes it. Without a portal, or while the
/// first answer is outstanding, the desktop counts as light.
class SystemColorScheme : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool prefersDark READ prefersDark NOTIFY prefersDarkChanged)
public:
    /// The portal's values of `color-scheme`.
    enum class Scheme : uint { noPreference = 0, preferDark = 1, preferLight = 2 };

    explicit SystemColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    [[nodiscard]] bool prefersDark() const { return _prefersDark; }
    /// The first answer (or the failure to get one) has arrived.
    [[nodiscard]] bool settled() const { return _settled; }

    /// A `color-scheme` value as the portal sends it (a number, possibly wrapped
    /// in one or more variants); anything else counts as no preference.
    static Scheme schemeFrom(const QVariant &value);

Q_SIGNALS:
    void prefersDarkChanged();
    void settledChanged();

private Q_SLOTS:
    void _onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    void _apply(Scheme scheme);
    void _settle();

    QDBusConnection _bus;
    bool _prefersDark = false;
    bool _settled = false;
};
