#pragma once

#include <atomic>

namespace Ovlo
{
/** A value that one thread writes while others read it, copyable like a plain value so that the
    records holding it stay value types. Ordering comes from the handover of the records, never
    from this value. */
template <typename T>
class RelaxedAtomic
{
public:
    RelaxedAtomic (T initial = {}) noexcept
        : value (initial)
    {
    }
    RelaxedAtomic (const RelaxedAtomic& other) noexcept
        : value (other.load())
    {
    }
    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
    {
        store (other.load());
        return *this;
    }
    RelaxedAtomic& operator= (T newValue) noexcept
    {
        store (newValue);
        return *this;
    }

    [[nodiscard]] T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }
    operator T() const noexcept { return load(); }

private:
    std::atomic<T> value;
};

} // namespace Ovlo
