/*
 * Keeps a table from names to guarded pointers, through which code finds an endpoint and sends it
 * messages via the event loop.
 */
#include "core/named_endpoints.h"

#include <QMetaObject>

void MessageEndpoint::send(const QVariant &message)
{
    // Queued even on the endpoint's own thread, so send() returns before a receiver runs.
    QMetaObject::invokeMethod(this, [this, message] { Q_EMIT received(message); }, Qt::QueuedConnection);
}

NamedEndpoints &NamedEndpoints::instance()
{
    static NamedEndpoints registry;
    return registry;
}

bool NamedEndpoints::registerEndpointWithName(MessageEndpoint *endpoint, const QString &name)
{
    auto it = _endpoints.find(name);
    // An endpoint that has been destroyed no longer holds its name.
    if (it != _endpoints.end() && !it->isNull())
        return false;
    _endpoints.insert(name, endpoint);
    return true;
}

bool NamedEndpoints::removeEndpointNameMapping(const QString &name)
{
    return _endpoints.remove(name) > 0;
}

MessageEndpoint *NamedEndpoints::lookupEndpointByName(const QString &name) const
{
    // Null for an unknown name and for a destroyed endpoint alike.
    return _endpoints.value(name).data();
}
