#pragma once
// The one way a coroutine learns, after a wait, whether the object it belongs to
// still lives.
#include <memory>

/// Held by an object whose coroutines wait: each takes a watch before its first
/// wait and asks it after every wait (`if (!alive) co_return;`).
///
/// Declare it as the object's last member, so that it ends before any other member
/// goes: a coroutine resumed by a member's destruction (a network manager deleting
/// its replies) then sees its object gone. A destructor that ends work in its own
/// body (aborting requests resumes their waiters at once) calls end() first. A
/// QPointer to the object would only clear when QObject's own destructor runs, after
/// every member has gone.
class Lifetime
{
public:
    /// Whether the owner still lives; cheap to copy into a coroutine or a callback.
    class Watch
    {
    public:
        /// A watch of nothing: reads false.
        Watch() = default;
        explicit operator bool() const noexcept { return _alive && *_alive; }

    private:
        friend class Lifetime;
        explicit Watch(std::shared_ptr<const bool> alive)
            : _alive(std::move(alive))
        {
        }
        std::shared_ptr<const bool> _alive;
    };

    Lifetime() = default;
    ~Lifetime() { end(); }
    Lifetime(const Lifetime &) = delete;
    Lifetime &operator=(const Lifetime &) = delete;

    [[nodiscard]] Watch watch() const { return Watch(_alive); }
    /// The owner is going: every watch reads false from now on.
    void end() noexcept { *_alive = false; }

private:
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
