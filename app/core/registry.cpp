/*
 * Tears down registered objects in reverse of `_order`; `get` appends a type after its factory
 * returns, so an object made inside that factory outlives its user.
 */
#include "core/registry.h"

Registry &Registry::instance()
{
    static Registry registry;
    return registry;
}

Registry::~Registry()
{
    clear();
}

void Registry::clear()
{
    for (auto it = _order.rbegin(); it != _order.rend(); ++it) {
        auto s = _slots.find(*it);
        if (s == _slots.end() || !s->second.object)
            continue;
        if (s->second.destroy)
            s->second.destroy(s->second.object);
        s->second.object = nullptr;
    }
    _order.clear();
    _slots.clear();
}
