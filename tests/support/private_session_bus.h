#pragma once
// A private D-Bus session bus for one test executable.
#include <QProcess>
#include <QString>
#include <memory>

class PrivateSessionBus
{
public:
    ~PrivateSessionBus();
    /// Starts dbus-daemon and points DBUS_SESSION_BUS_ADDRESS at it; call before
    /// anything touches the session bus.
    bool start();
    [[nodiscard]] QString address() const { return _address; }

private:
    std::unique_ptr<QProcess> _daemon;
    QString _address;
};
