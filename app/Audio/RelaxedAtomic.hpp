#pragma once

#include <atomic>

// A value one thread writes and others read, each access a single relaxed atomic load or
// store: readers see a whole value, never a torn one, and no access orders any other. It reads
// and assigns like the plain value, and copies (a record set aside) as a load and a store, so
// records of engine settings keep their plain-data use. Lock-free for the types the engine
// keeps in it (the assertion checks), so the render thread may read and write it.
template <typename T>
class RelaxedAtomic {
public:
    static_assert(std::atomic<T>::is_always_lock_free);

    constexpr RelaxedAtomic() noexcept : value_(T{}) {}
    constexpr RelaxedAtomic(T value) noexcept : value_(value) {}
    RelaxedAtomic(const RelaxedAtomic& other) noexcept : value_(other.load()) {}
    RelaxedAtomic& operator=(const RelaxedAtomic& other) noexcept {
        store(other.load());
        return *this;
    }
    RelaxedAtomic& operator=(T value) noexcept {
        store(value);
        return *this;
    }

    T load() const noexcept { return value_.load(std::memory_order_relaxed); }
    void store(T value) noexcept { value_.store(value, std::memory_order_relaxed); }
    operator T() const noexcept { return load(); }

private:
    std::atomic<T> value_;
};
