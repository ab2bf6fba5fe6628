#include "core/system_color_scheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");
// A portal that is being started by the bus answers within a second or two; past
// this the desktop stays light rather than the call hanging on.
constexpr int readTimeoutMs = 5000;
} // namespace

SystemColorScheme::SystemColorScheme(QDBusConnection bus, QObject *parent) : QObject(parent), _bus(std::move(bus))
{
    if (!_bus.isConnected()) {
        _settle();
        return;
    }
    // Subscribed before reading, so a change between the two is not lost.
    _bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(_onSettingChanged(QString, QString, QDBusVariant)));
    // Read (version 1 of the interface, which every portal has) wraps the value in
    // one more variant than the signal does; schemeFrom unwraps both.
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearance << colorScheme;
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(read, readTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            _apply(schemeFrom(reply.arguments().constFirst()));
        _settle();
    });
}

SystemColorScheme::Scheme SystemColorScheme::schemeFrom(const QVariant &value)
{
    QVariant v = value;
    // At most a few layers: a hostile peer cannot make this loop for long.
    for (int depth = 0; depth < 4 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        v = qvariant_cast<QDBusVariant>(v).variant();
    bool ok = false;
    const uint n = v.toUInt(&ok);
    if (!ok || v.userType() == QMetaType::QString || n > 2)
        return Scheme::noPreference;
    return static_cast<Scheme>(n);
}

void SystemColorScheme::_onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
{
    if (ns == appearance && key == colorScheme)
        _apply(schemeFrom(value.variant()));
}

void SystemColorScheme::_apply(Scheme scheme)
{
    const bool dark = scheme == Scheme::preferDark;
    if (dark == _prefersDark)
        return;
    _prefersDark = dark;
    Q_EMIT prefersDarkChanged();
}

void SystemColorScheme::_settle()
{
    if (_settled)
        return;
    _settled = true;
    Q_EMIT settledChanged();
}
