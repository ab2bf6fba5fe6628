#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

/// The app's shared objects, looked up by type. Ready-made objects are handed in
/// during start-up; lazy ones are made by their factory on first use, once, and
/// live for the rest of the run (they are not rebuilt for another user).
class Registry
{
public:
    Registry() = default;
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;
    ~Registry();

    /// The registry of the running app.
    static Registry &instance();

    /// Hands in a ready-made object; the registry owns it from now on.
    template<class T>
    void provide(T *object)
    {
        Slot &s = _slots[std::type_index(typeid(T))];
        s.object = object;
        s.destroy = [](void *p) { delete static_cast<T *>(p); };
        _order.push_back(std::type_index(typeid(T)));
    }
    /// Hands in an object the registry does not own (tests, statics).
    template<class T>
    void provideUnowned(T *object)
    {
        Slot &s = _slots[std::type_index(typeid(T))];
        s.object = object;
        s.destroy = nullptr;
    }

    /// Registers how a lazily created object is made.
    template<class T>
    void lazy(std::function<T *(Registry &)> factory)
    {
        Slot &s = _slots[std::type_index(typeid(T))];
        s.factory = [factory](Registry &r) -> void * { return factory(r); };
        s.destroy = [](void *p) { delete static_cast<T *>(p); };
    }

    /// The object of that type, made now when it is lazy and not made yet;
    /// nullptr when nothing is registered for it.
    template<class T>
    T *get()
    {
        auto it = _slots.find(std::type_index(typeid(T)));
        if (it == _slots.end())
            return nullptr;
        Slot &s = it->second;
        if (!s.object && s.factory) {
            s.object = s.factory(*this);
            _order.push_back(std::type_index(typeid(T)));
        }
        return static_cast<T *>(s.object);
    }

    template<class T>
    [[nodiscard]] bool isCreated() const
    {
        auto it = _slots.find(std::type_index(typeid(T)));
        return it != _slots.end() && it->second.object;
    }

    /// Destroys every owned object, newest first. Used at exit and by tests.
    void clear();

private:
    struct Slot
    {
        void *object = nullptr;
        std::function<void *(Registry &)> factory;
        void (*destroy)(void *) = nullptr;
    };
    std::unordered_map<std::type_index, Slot> _slots;
    std::vector<std::type_index> _order;
};
